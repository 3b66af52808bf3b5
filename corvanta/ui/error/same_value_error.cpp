/*
 * Implements SameValueError. Its text form passes both fields through shown(), so a rule built
 * with secretInput prints them masked.
 */
#include "corvanta/ui/error/same_value_error.h"

#include "corvanta/core/model/value.h"

namespace corvanta {

// An absent value fails even against an empty originalValue.
bool SameValueError::isValid() const { return value_ && *value_ == originalValue_; }

std::string SameValueError::qualifiedName() const { return qualified("SameValueError"); }

std::string SameValueError::toString() const {
  return std::move(RecordText("SameValueError")
                       .field("originalValue", shown(originalValue_))
                       .field("value", shown(value_)))
      .str();
}

std::int32_t SameValueError::hashCode() const noexcept { return hashFields(originalValue_, value_); }

}  // namespace corvanta

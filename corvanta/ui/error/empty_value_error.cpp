/*
 * Checks the untrimmed value for presence and content; the text and hash are built from that value
 * alone.
 */
#include "corvanta/ui/error/empty_value_error.h"

#include "corvanta/core/model/value.h"

namespace corvanta {

bool EmptyValueError::isValid() const { return value_ && !value_->empty(); }

std::string EmptyValueError::qualifiedName() const { return qualified("EmptyValueError"); }

std::string EmptyValueError::toString() const {
  return std::move(RecordText("EmptyValueError").field("value", shown(value_))).str();
}

// Hashes only the field that equality compares, so the secret-input flag changes neither.
std::int32_t EmptyValueError::hashCode() const noexcept { return hashFields(value_); }

}  // namespace corvanta

/*
 * Implements NotNullObjectError, which is valid exactly when the optional holds a value. Its text
 * form and hash use that value unmasked, since it has no secret constructor.
 */
#include "corvanta/ui/error/not_null_object_error.h"

#include "corvanta/core/model/value.h"

namespace corvanta {

bool NotNullObjectError::isValid() const { return value_.has_value(); }

std::string NotNullObjectError::qualifiedName() const { return qualified("NotNullObjectError"); }

std::string NotNullObjectError::toString() const {
  return std::move(RecordText("NotNullObjectError").field("value", value_)).str();
}

std::int32_t NotNullObjectError::hashCode() const noexcept { return hashFields(value_); }

}  // namespace corvanta

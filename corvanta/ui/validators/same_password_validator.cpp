/*
 * Compares a password with its first entry through one SameValueError marked secret; the text form
 * masks both values.
 */
#include "corvanta/ui/validators/same_password_validator.h"

#include "corvanta/core/model/value.h"
#include "corvanta/core/text/masked_secret.h"
#include "corvanta/ui/error/same_value_error.h"
#include "corvanta/ui/validators/validator.h"

namespace corvanta {

void SamePasswordValidator::validate() const {
  // An absent original becomes the empty text, but an absent password still fails, since
  // SameValueError needs a present value.
  const SameValueError same(secretInput, originalValue_.value_or(std::string()), password_);
  const UiError* const errors[] = {&same};
  validator(errors);
}

std::string SamePasswordValidator::toString() const {
  return std::move(RecordText("SamePasswordValidator")
                       .field("originalValue", maskedSecret(originalValue_))
                       .field("password", maskedSecret(password_)))
      .str();
}

std::int32_t SamePasswordValidator::hashCode() const noexcept {
  return hashFields(originalValue_, password_);
}

}  // namespace corvanta

/*
 * Builds the four password rules, each marked secretInput so that a raised error prints the
 * password masked. It hands them to validator() in order.
 */
#include "corvanta/ui/validators/password_validator.h"

#include "corvanta/core/model/value.h"
#include "corvanta/ui/error/allowed_characters_error.h"
#include "corvanta/ui/error/empty_value_error.h"
#include "corvanta/ui/error/maximum_size_field_error.h"
#include "corvanta/ui/error/minimum_size_field_error.h"
#include "corvanta/core/text/masked_secret.h"
#include "corvanta/ui/error/patterns.h"
#include "corvanta/ui/validators/validator.h"

namespace corvanta {

void PasswordValidator::validate() const {
  const EmptyValueError empty(secretInput, password_);
  const MinimumSizeFieldError tooShort(secretInput, password_, kMinimumSize);
  const MaximumSizeFieldError tooLong(secretInput, password_, kMaximumSize);
  const AllowedCharactersError characters(secretInput, password_, std::string(PASSWORD_PATTERN));
  // Order matters: an empty password reports EmptyValueError rather than a size error. A 5-unit
  // password such as "short" stops at MinimumSizeFieldError before the pattern is tried.
  const UiError* const errors[] = {&empty, &tooShort, &tooLong, &characters};
  validator(errors);
}

std::string PasswordValidator::toString() const {
  // The validator's own text form masks the password too, like its errors.
  return std::move(RecordText("PasswordValidator").field("password", maskedSecret(password_))).str();
}

std::int32_t PasswordValidator::hashCode() const noexcept { return hashFields(password_); }

}  // namespace corvanta

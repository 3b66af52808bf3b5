/*
 * Runs the two e-mail rules through validator() and throws the first one that fails.
 */
#include "corvanta/ui/validators/email_validator.h"

#include "corvanta/core/model/value.h"
#include "corvanta/ui/error/empty_value_error.h"
#include "corvanta/ui/error/invalid_email_error.h"
#include "corvanta/ui/validators/validator.h"

namespace corvanta {

void EmailValidator::validate() const {
  const EmptyValueError empty(email_);
  const InvalidEmailError invalid(email_);
  // Order matters: an absent or empty address reports EmptyValueError, and InvalidEmailError is
  // never asked about it.
  const UiError* const errors[] = {&empty, &invalid};
  validator(errors);
}

std::string EmailValidator::toString() const {
  return std::move(RecordText("EmailValidator").field("email", email_)).str();
}

std::int32_t EmailValidator::hashCode() const noexcept { return hashFields(email_); }

}  // namespace corvanta

/*
 * Checks a name with the single EmptyValueError rule through validator(). The text form and hash
 * use the name unmasked.
 */
#include "corvanta/ui/validators/name_validator.h"

#include "corvanta/core/model/value.h"
#include "corvanta/ui/error/empty_value_error.h"
#include "corvanta/ui/validators/validator.h"

namespace corvanta {

void NameValidator::validate() const {
  const EmptyValueError empty(name_);
  // With a one-element list, validator() raises this rule when it fails and otherwise returns.
  const UiError* const errors[] = {&empty};
  validator(errors);
}

std::string NameValidator::toString() const {
  return std::move(RecordText("NameValidator").field("name", name_)).str();
}

std::int32_t NameValidator::hashCode() const noexcept { return hashFields(name_); }

}  // namespace corvanta

#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "corvanta/ui/validators/ui_error_validator.h"

namespace corvanta {

// Throws EmptyValueError for an absent or empty e-mail, then InvalidEmailError when the trimmed
// text is not an address. The errors hold the input unchanged.
class EmailValidator final : public UiErrorValidator {
 public:
  explicit EmailValidator(std::optional<std::string> email) : email_(std::move(email)) {}

  EmailValidator copy(std::optional<std::string> email) const { return EmailValidator(std::move(email)); }

  void validate() const override;
  std::string toString() const;
  std::int32_t hashCode() const noexcept;
  friend bool operator==(const EmailValidator& a, const EmailValidator& b) noexcept {
    return a.email_ == b.email_;
  }

 private:
  std::optional<std::string> email_;
};

}  // namespace corvanta

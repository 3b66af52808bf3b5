#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "corvanta/ui/validators/ui_error_validator.h"

namespace corvanta {

// Checks, in this order: EmptyValueError; MinimumSizeFieldError with 8 and MaximumSizeFieldError
// with 60 (UTF-16 code units of the untrimmed password, both limits inclusive);
// AllowedCharactersError with PASSWORD_PATTERN (on the trimmed password).
class PasswordValidator final : public UiErrorValidator {
 public:
  static constexpr std::int32_t kMinimumSize = 8;
  static constexpr std::int32_t kMaximumSize = 60;

  explicit PasswordValidator(std::optional<std::string> password) : password_(std::move(password)) {}

  PasswordValidator copy(std::optional<std::string> password) const {
    return PasswordValidator(std::move(password));
  }

  void validate() const override;
  std::string toString() const;
  std::int32_t hashCode() const noexcept;
  friend bool operator==(const PasswordValidator& a, const PasswordValidator& b) noexcept {
    return a.password_ == b.password_;
  }

 private:
  std::optional<std::string> password_;
};

}  // namespace corvanta

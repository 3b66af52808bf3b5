#pragma once
#include <optional>
#include <string>

#include "corvanta/ui/error/ui_error.h"

namespace corvanta {

// Valid when the e-mail, trimmed of blanks (absent counting as empty), matches EMAIL_PATTERN as
// a whole. The held text stays untrimmed.
class InvalidEmailError final : public UiErrorKind<InvalidEmailError> {
 public:
  explicit InvalidEmailError(std::optional<std::string> email) : email_(std::move(email)) {}

  InvalidEmailError copy(std::optional<std::string> email) const {
    return InvalidEmailError(std::move(email));
  }

  bool isValid() const override;
  std::string qualifiedName() const override;
  std::string toString() const override;
  std::int32_t hashCode() const noexcept override;
  friend bool operator==(const InvalidEmailError& a, const InvalidEmailError& b) noexcept {
    return a.email_ == b.email_;
  }

 private:
  std::optional<std::string> email_;
};

}  // namespace corvanta

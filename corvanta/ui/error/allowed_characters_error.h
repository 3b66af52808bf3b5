#pragma once
#include <optional>
#include <string>

#include "corvanta/ui/error/ui_error.h"

namespace corvanta {

// Valid when the value, trimmed of blanks (absent counting as empty), matches the regular
// expression allowedChars as a whole. The expression is not checked when the error is made;
// isValid throws IllegalArgumentException, with the engine's message, for one that is not valid.
class AllowedCharactersError final : public UiErrorKind<AllowedCharactersError> {
 public:
  AllowedCharactersError(std::optional<std::string> value, std::string allowedChars)
      : value_(std::move(value)), allowedChars_(std::move(allowedChars)) {}
  // The same rule over a secret input (a password): see SecretInput.
  AllowedCharactersError(SecretInput, std::optional<std::string> value, std::string allowedChars)
      : AllowedCharactersError(std::move(value), std::move(allowedChars)) {
    secretInput_ = true;
  }

  AllowedCharactersError copy(std::optional<std::string> value, std::string allowedChars) const {
    AllowedCharactersError copied(std::move(value), std::move(allowedChars));
    copied.secretInput_ = secretInput_;
    return copied;
  }

  bool isValid() const override;
  std::string qualifiedName() const override;
  std::string toString() const override;
  std::int32_t hashCode() const noexcept override;
  friend bool operator==(const AllowedCharactersError& a, const AllowedCharactersError& b) noexcept {
    return a.value_ == b.value_ && a.allowedChars_ == b.allowedChars_;
  }

 private:
  std::optional<std::string> value_;
  std::string allowedChars_;
};

}  // namespace corvanta

#pragma once
#include <optional>
#include <string>

#include "corvanta/ui/error/ui_error.h"

namespace corvanta {

// Valid when the value is present and equal to originalValue, byte for byte (no trimming,
// case-sensitive).
class SameValueError final : public UiErrorKind<SameValueError> {
 public:
  SameValueError(std::string originalValue, std::optional<std::string> value)
      : originalValue_(std::move(originalValue)), value_(std::move(value)) {}
  // The same rule over a secret input (a password): see SecretInput.
  SameValueError(SecretInput, std::string originalValue, std::optional<std::string> value)
      : SameValueError(std::move(originalValue), std::move(value)) {
    secretInput_ = true;
  }

  SameValueError copy(std::string originalValue, std::optional<std::string> value) const {
    SameValueError copied(std::move(originalValue), std::move(value));
    copied.secretInput_ = secretInput_;
    return copied;
  }

  bool isValid() const override;
  std::string qualifiedName() const override;
  std::string toString() const override;
  std::int32_t hashCode() const noexcept override;
  friend bool operator==(const SameValueError& a, const SameValueError& b) noexcept {
    return a.originalValue_ == b.originalValue_ && a.value_ == b.value_;
  }

 private:
  std::string originalValue_;
  std::optional<std::string> value_;
};

}  // namespace corvanta

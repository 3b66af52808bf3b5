#pragma once
#include <optional>
#include <string>

#include "corvanta/ui/error/ui_error.h"

namespace corvanta {

// Valid when the value is present and not empty. Not trimmed: a value of blanks is valid.
class EmptyValueError final : public UiErrorKind<EmptyValueError> {
 public:
  explicit EmptyValueError(std::optional<std::string> value) : value_(std::move(value)) {}
  // The same rule over a secret input (a password): see SecretInput.
  EmptyValueError(SecretInput, std::optional<std::string> value) : EmptyValueError(std::move(value)) {
    secretInput_ = true;
  }

  EmptyValueError copy(std::optional<std::string> value) const {
    EmptyValueError copied(std::move(value));
    copied.secretInput_ = secretInput_;
    return copied;
  }

  bool isValid() const override;
  std::string qualifiedName() const override;
  std::string toString() const override;
  std::int32_t hashCode() const noexcept override;
  friend bool operator==(const EmptyValueError& a, const EmptyValueError& b) noexcept {
    return a.value_ == b.value_;
  }

 private:
  std::optional<std::string> value_;
};

}  // namespace corvanta

#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "corvanta/ui/error/ui_error.h"

namespace corvanta {

// Valid when the value's length in UTF-16 code units (0 when absent) is at most maxValue.
class MaximumSizeFieldError final : public UiErrorKind<MaximumSizeFieldError> {
 public:
  MaximumSizeFieldError(std::optional<std::string> value, std::int32_t maxValue)
      : value_(std::move(value)), maxValue_(maxValue) {}
  // The same rule over a secret input (a password): see SecretInput.
  MaximumSizeFieldError(SecretInput, std::optional<std::string> value, std::int32_t maxValue)
      : MaximumSizeFieldError(std::move(value), maxValue) {
    secretInput_ = true;
  }

  MaximumSizeFieldError copy(std::optional<std::string> value, std::int32_t maxValue) const {
    MaximumSizeFieldError copied(std::move(value), maxValue);
    copied.secretInput_ = secretInput_;
    return copied;
  }

  bool isValid() const override;
  std::string qualifiedName() const override;
  std::string toString() const override;
  std::int32_t hashCode() const noexcept override;
  friend bool operator==(const MaximumSizeFieldError& a, const MaximumSizeFieldError& b) noexcept {
    return a.value_ == b.value_ && a.maxValue_ == b.maxValue_;
  }

 private:
  std::optional<std::string> value_;
  std::int32_t maxValue_;
};

}  // namespace corvanta

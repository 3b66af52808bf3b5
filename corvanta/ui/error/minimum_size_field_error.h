#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "corvanta/ui/error/ui_error.h"

namespace corvanta {

// Valid when the value's length in UTF-16 code units (0 when absent) is at least minimumSize.
class MinimumSizeFieldError final : public UiErrorKind<MinimumSizeFieldError> {
 public:
  MinimumSizeFieldError(std::optional<std::string> value, std::int32_t minimumSize)
      : value_(std::move(value)), minimumSize_(minimumSize) {}
  // The same rule over a secret input (a password): see SecretInput.
  MinimumSizeFieldError(SecretInput, std::optional<std::string> value, std::int32_t minimumSize)
      : MinimumSizeFieldError(std::move(value), minimumSize) {
    secretInput_ = true;
  }

  MinimumSizeFieldError copy(std::optional<std::string> value, std::int32_t minimumSize) const {
    MinimumSizeFieldError copied(std::move(value), minimumSize);
    copied.secretInput_ = secretInput_;
    return copied;
  }

  bool isValid() const override;
  std::string qualifiedName() const override;
  std::string toString() const override;
  std::int32_t hashCode() const noexcept override;
  friend bool operator==(const MinimumSizeFieldError& a, const MinimumSizeFieldError& b) noexcept {
    return a.value_ == b.value_ && a.minimumSize_ == b.minimumSize_;
  }

 private:
  std::optional<std::string> value_;
  std::int32_t minimumSize_;
};

}  // namespace corvanta

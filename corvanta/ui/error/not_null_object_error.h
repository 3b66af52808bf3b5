#pragma once
#include <optional>
#include <string>

#include "corvanta/core/model/any_value.h"
#include "corvanta/ui/error/ui_error.h"

namespace corvanta {

// Valid when the value is present. No validator of the library uses it; it is there for hosts.
class NotNullObjectError final : public UiErrorKind<NotNullObjectError> {
 public:
  explicit NotNullObjectError(std::optional<AnyValue> value) : value_(std::move(value)) {}

  NotNullObjectError copy(std::optional<AnyValue> value) const {
    return NotNullObjectError(std::move(value));
  }

  bool isValid() const override;
  std::string qualifiedName() const override;
  std::string toString() const override;
  std::int32_t hashCode() const noexcept override;
  friend bool operator==(const NotNullObjectError& a, const NotNullObjectError& b) noexcept {
    return a.value_ == b.value_;
  }

 private:
  std::optional<AnyValue> value_;
};

}  // namespace corvanta

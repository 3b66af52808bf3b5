#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "corvanta/ui/validators/ui_error_validator.h"

namespace corvanta {

// Throws SameValueError unless the password is present and equal to originalValue (an absent
// originalValue counting as the empty text).
class SamePasswordValidator final : public UiErrorValidator {
 public:
  SamePasswordValidator(std::optional<std::string> originalValue, std::optional<std::string> password)
      : originalValue_(std::move(originalValue)), password_(std::move(password)) {}

  SamePasswordValidator copy(std::optional<std::string> originalValue,
                             std::optional<std::string> password) const {
    return SamePasswordValidator(std::move(originalValue), std::move(password));
  }

  void validate() const override;
  std::string toString() const;
  std::int32_t hashCode() const noexcept;
  friend bool operator==(const SamePasswordValidator& a, const SamePasswordValidator& b) noexcept {
    return a.originalValue_ == b.originalValue_ && a.password_ == b.password_;
  }

 private:
  std::optional<std::string> originalValue_;
  std::optional<std::string> password_;
};

}  // namespace corvanta

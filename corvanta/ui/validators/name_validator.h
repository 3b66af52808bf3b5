#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "corvanta/ui/validators/ui_error_validator.h"

namespace corvanta {

// Throws EmptyValueError for an absent or empty name; no length limit, no character rule.
class NameValidator final : public UiErrorValidator {
 public:
  explicit NameValidator(std::optional<std::string> name) : name_(std::move(name)) {}

  NameValidator copy(std::optional<std::string> name) const { return NameValidator(std::move(name)); }

  void validate() const override;
  std::string toString() const;
  std::int32_t hashCode() const noexcept;
  friend bool operator==(const NameValidator& a, const NameValidator& b) noexcept {
    return a.name_ == b.name_;
  }

 private:
  std::optional<std::string> name_;
};

}  // namespace corvanta

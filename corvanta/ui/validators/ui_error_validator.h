#pragma once

namespace corvanta {

// A form field check: validate() returns when the input is acceptable and throws the first
// failing UiError otherwise.
class UiErrorValidator {
 public:
  virtual ~UiErrorValidator() = default;
  virtual void validate() const = 0;
};

}  // namespace corvanta

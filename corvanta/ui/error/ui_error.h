#pragma once
// The form rules. Each UiError is at once a rule and the error that reports its breach: it holds
// the input it judges and answers isValid(). Validators raise the first one that is not valid.
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "corvanta/core/error/throwable.h"

namespace corvanta {

// Marks the input a rule judges as a secret (a password): its text form then shows it masked
// (masked_secret.h), so that printing or logging the error does not disclose it. Equality and
// hash do not depend on the mark, and a copy keeps it.
struct SecretInput {};
inline constexpr SecretInput secretInput{};

class UiError : public Exception {
 public:
  // No message and no cause: the type and the text form tell which rule failed. No stack trace
  // either: validators make every rule of a field on each call and raise at most one, and
  // capturing frames would cost more than the check itself.
  UiError() : Exception(WithoutStackTrace{}) {}
  UiError(const UiError&) = default;
  UiError& operator=(const UiError&) = default;
  ~UiError() override = default;

  virtual bool isValid() const = 0;
  // Throws this error as its own most-derived type, so that a caller catches what was built.
  [[noreturn]] virtual void raise() const = 0;

  std::string qualifiedName() const override;
  // Every rule prints as a record, "Type(field=value, ...)", in place of the exception form.
  std::string toString() const override = 0;
  bool equals(const Throwable& other) const noexcept override = 0;
  std::int32_t hashCode() const noexcept override = 0;

 protected:
  // For rules a host defines: like any exception they may carry a message and a cause.
  UiError(std::optional<std::string> message, std::exception_ptr cause)
      : Exception(std::move(message), std::move(cause)) {}
  static std::string qualified(const char* typeName);

  // The input as the text form shows it: absent as null, empty as empty, a secret as "****".
  std::optional<std::string> shown(const std::optional<std::string>& input) const;
  std::string shown(const std::string& input) const;

  bool secretInput_ = false;
};

// What every concrete rule does the same way: it raises itself as its own type, and it equals
// another error that is the same rule with equal fields (its operator==).
template <class Rule>
class UiErrorKind : public UiError {
 public:
  [[noreturn]] void raise() const override { throw static_cast<const Rule&>(*this); }
  bool equals(const Throwable& other) const noexcept override {
    const auto* same = dynamic_cast<const Rule*>(&other);
    return same && static_cast<const Rule&>(*this) == *same;
  }
};

}  // namespace corvanta

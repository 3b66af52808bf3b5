#pragma once
// The library's failure families. Errors travel as C++ exceptions and are held as
// std::exception_ptr, which keeps the identity of the error object: the same error that went
// out to the host can come back as the very same object.
//
//   Throwable
//   ├── Exception                     every error kind of the library and of its facilities
//   │   └── UncheckedException
//   │       ├── IllegalStateException
//   │       │   └── CancellationException
//   │       ├── IllegalArgumentException
//   │       └── UnsupportedOperationException
//   │   └── IOException               input/output (files, transport)
//   └── FatalError                    kinds outside Exception
//       └── NotImplementedError
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvanta {

class Throwable : public std::exception {
 public:
  Throwable();
  explicit Throwable(std::optional<std::string> message, std::exception_ptr cause = nullptr);
  // The message is the cause's text form, as a wrapper of another error reads best.
  explicit Throwable(std::exception_ptr cause);
  Throwable(const Throwable&) = default;
  Throwable& operator=(const Throwable&) = default;
  // Releases the chain of causes one link at a time: a chain may be as long as a host makes it.
  ~Throwable() override;

  const std::optional<std::string>& message() const noexcept { return message_; }
  const std::exception_ptr& cause() const noexcept { return cause_; }

  // Package-qualified type name used by the text form.
  virtual std::string qualifiedName() const;
  // The qualified name, then ": " and the message when there is one.
  virtual std::string toString() const;
  // Errors compare by identity unless a kind defines value equality.
  virtual bool equals(const Throwable& other) const noexcept { return this == &other; }
  virtual std::int32_t hashCode() const noexcept;

  // Frames captured where the error was made, symbolised on demand.
  std::vector<std::string> stackTrace() const;

  const char* what() const noexcept override;

 protected:
  // For value-like kinds made in numbers and mostly dropped unraised (the form rules): they
  // capture no frames, so their stack trace is empty.
  struct WithoutStackTrace {};
  explicit Throwable(WithoutStackTrace) noexcept {}

 private:
  std::optional<std::string> message_;
  std::exception_ptr cause_;
  std::shared_ptr<const std::vector<void*>> frames_;
};

#define CORVANTA_DECLARE_ERROR_KIND(Name, Base)                           \
  class Name : public Base {                                             \
   public:                                                               \
    using Base::Base;                                                    \
    std::string qualifiedName() const override;                         \
  }

CORVANTA_DECLARE_ERROR_KIND(Exception, Throwable);
CORVANTA_DECLARE_ERROR_KIND(UncheckedException, Exception);
CORVANTA_DECLARE_ERROR_KIND(IllegalStateException, UncheckedException);
CORVANTA_DECLARE_ERROR_KIND(CancellationException, IllegalStateException);
CORVANTA_DECLARE_ERROR_KIND(IllegalArgumentException, UncheckedException);
CORVANTA_DECLARE_ERROR_KIND(UnsupportedOperationException, UncheckedException);
CORVANTA_DECLARE_ERROR_KIND(IOException, Exception);
CORVANTA_DECLARE_ERROR_KIND(FatalError, Throwable);

class NotImplementedError : public FatalError {
 public:
  explicit NotImplementedError(const std::string& reason = "Not yet implemented")
      : FatalError(std::optional<std::string>("An operation is not implemented: " + reason)) {}
  std::string qualifiedName() const override;
};

// ---- Working with held errors -------------------------------------------------------------

template <class E, class... Args>
std::exception_ptr makeError(Args&&... args) {
  return std::make_exception_ptr(E(std::forward<Args>(args)...));
}

// The library error held, or null for an absent error or a foreign C++ exception.
const Throwable* asThrowable(const std::exception_ptr& error) noexcept;

// True when the held error is of kind E (or derives from it).
template <class E>
bool isErrorOf(const std::exception_ptr& error) noexcept {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const E&) {
    return true;
  } catch (...) {
    return false;
  }
}

// Text form of any held error; "null" when absent. A foreign exception shows its what().
std::string errorText(const std::exception_ptr& error);
// Message of any held error (a foreign exception's what()); absent when there is none.
std::optional<std::string> errorMessage(const std::exception_ptr& error);
bool errorsEqual(const std::exception_ptr& a, const std::exception_ptr& b) noexcept;
// 0 for an absent error.
std::int32_t errorHash(const std::exception_ptr& error) noexcept;

// Wraps whatever is in flight as a library error: a Throwable stays as it is, any other
// exception becomes an Exception carrying its what() as the message.
std::exception_ptr currentError() noexcept;

}  // namespace corvanta

#pragma once
// Library errors as handles. A held error (std::exception_ptr) reaches the host as one
// ThrowableObject per error object: the identity map keys it by the error object's address.
// Its class is the nearest exported class of the error's kind (registerErrorClass).
#include <atomic>
#include <exception>
#include <functional>
#include <string>

#include "corvanta/core/error/throwable.h"
#include "corvanta/host/classes.h"

namespace corvanta::host {

class ThrowableObject final : public CVSDKObject {
 public:
  ThrowableObject(const CVSDKClass& cls, std::exception_ptr error, const Throwable& throwable);
  ~ThrowableObject() override;
  static const CVSDKClass& exportedClass() { return cls::CVSDKThrowable(); }

  // The held error: the very object that reached the host (a foreign one included).
  const std::exception_ptr& error() const noexcept { return origin_ ? origin_ : error_; }
  const Throwable& throwable() const noexcept { return *throwable_; }

  // Holds the foreign exception this error was made from (its address is the handle's key).
  void keepAlive(std::exception_ptr origin) noexcept { origin_ = std::move(origin); }

  CVSDKObject* cause();       // lent
  CVSDKObject* stackTrace();  // lent CVSDKArray of CVSDKString

  bool isEqual(const CVSDKObject& other) const override;
  std::int32_t hash() const override { return throwable_->hashCode(); }
  std::string description() const override { return throwable_->toString(); }

 private:
  std::exception_ptr error_;
  std::exception_ptr origin_;
  const Throwable* throwable_;  // lives in error_'s storage
  std::atomic<CVSDKObject*> cause_{nullptr};
  std::atomic<CVSDKObject*> stackTrace_{nullptr};
};

// The handle of a held error; null for an absent error. A foreign C++ exception becomes a
// library Exception carrying its text.
Any throwableToHost(std::exception_ptr error);
// The held error of a CVSDKThrowable handle, or of a CVSDKError by the inbound rule; null for
// NULL. Any other object fails.
std::exception_ptr throwableFromHost(CVSDKObject* object, const char* parameter);

// Tells which exported class an error kind reaches the host as. The deepest registered class
// whose test accepts the error wins; the library kinds of core/error are registered already.
void registerErrorClass(const CVSDKClass& cls, std::function<bool(const Throwable&)> accepts);

template <class E>
void registerErrorClass(const CVSDKClass& cls) {
  registerErrorClass(cls, [](const Throwable& t) { return dynamic_cast<const E*>(&t) != nullptr; });
}

// Registers the error kind E under exported class Cls at load time, e.g.
//   CORVANTA_HOST_ERROR_CLASS(NoSessionException, CVSDKNoSessionException)
#define CORVANTA_HOST_ERROR_CLASS(Kind, Cls)                                       \
  namespace {                                                                     \
  [[maybe_unused]] const bool registered##Cls = [] {                              \
    ::corvanta::host::registerErrorClass<Kind>(::corvanta::host::cls::Cls());     \
    return true;                                                                  \
  }();                                                                            \
  }

}  // namespace corvanta::host

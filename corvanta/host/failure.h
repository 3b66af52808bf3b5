#pragma once
// Failure rules of the exported interface: no C++ exception leaves an exported function.
// A member without an error channel runs its body in `guard`, which reports a failure to the
// host's failure handler and answers the neutral value instead.
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "corvanta/core/error/throwable.h"
#include "corvanta/host/object.h"

namespace corvanta::host {

// Hands the error to the installed failure handler (default: one line on stderr). Never throws.
void reportFailure(const char* member, const std::exception_ptr& error) noexcept;

// Runs `body`; on any exception reports it and answers `fallback`.
template <class R, class F>
R guard(const char* member, R fallback, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    reportFailure(member, currentError());
    return fallback;
  }
}

template <class F>
void guard(const char* member, F&& body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (...) {
    reportFailure(member, currentError());
  }
}

// A parameter that requires a value: NULL fails the call.
[[noreturn]] void throwNullParameter(const char* parameter);
[[noreturn]] void throwWrongClass(const char* parameter, const CVSDKClass& expected,
                                  const CVSDKObject& got);

template <class T>
T* required(T* value, const char* parameter) {
  if (!value) throwNullParameter(parameter);
  return value;
}
inline const char* requiredText(const char* value, const char* parameter) {
  if (!value) throwNullParameter(parameter);
  return value;
}

// The handle as wrapper type T (T names its class by a static `exportedClass()`); NULL or an
// object of another kind fails the call.
template <class T>
T& as(CVSDKObject* object, const char* parameter) {
  if (!object) throwNullParameter(parameter);
  if (auto* typed = dynamic_cast<T*>(object)) return *typed;
  throwWrongClass(parameter, T::exportedClass(), *object);
}

// The same for an optional parameter: NULL answers null.
template <class T>
T* asOptional(CVSDKObject* object, const char* parameter) {
  if (!object) return nullptr;
  return &as<T>(object, parameter);
}

}  // namespace corvanta::host

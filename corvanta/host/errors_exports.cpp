// The CVSDKThrowable family and CVSDKError.
#include <cstdio>

#include "CVSDK/CVSDKErrors.h"
#include "corvanta/host/convert.h"

using namespace corvanta;
using namespace corvanta::host;

namespace {

// A typed null, so that guard's fallback has the same CVSDKObject* type the lambdas return.
constexpr CVSDKObject* kNone = nullptr;

// The four initialisers every error class offers.
template <class E>
CVSDKObject* newError(const char* member, bool withMessage, const char* message, bool withCause,
                      CVSDKObject* cause) {
  // The two flags choose the makeError overload: a message with or without a cause, a cause only,
  // or neither. A NULL message with withMessage set gives an absent message, not an empty one.
  return guard(member, kNone, [&] {
    std::exception_ptr error;
    if (withMessage) {
      error = makeError<E>(optionalTextFromHost(message), withCause ? throwableFromHost(cause, "cause") : nullptr);
    } else if (withCause) {
      error = makeError<E>(throwableFromHost(cause, "cause"));
    } else {
      error = makeError<E>();
    }
    // The new error reaches the host as a throwable handle, and detach gives the caller the owning
    // reference.
    return throwableToHost(error).detach();
  });
}

// These helpers name the parameter "throwable" or "error" when the handle they are given is
// rejected.
ThrowableObject& throwable(CVSDKObject* object) { return as<ThrowableObject>(object, "throwable"); }
ErrorObject& error(CVSDKObject* object) { return as<ErrorObject>(object, "error"); }

}  // namespace

// Each use defines the four exported initialisers of one error class. The member name passed to
// guard is built by the preprocessor from the exported function's own name.
#define CORVANTA_HOST_ERROR_INITIALISERS(Name, Kind)                                               \
  extern "C" CVSDK_EXPORT CVSDKObject* Name##_init(void) {                                      \
    return newError<Kind>(#Name "_init", false, nullptr, false, nullptr);                        \
  }                                                                                              \
  extern "C" CVSDK_EXPORT CVSDKObject* Name##_initWithMessage(const char* message) {            \
    return newError<Kind>(#Name "_initWithMessage", true, message, false, nullptr);              \
  }                                                                                              \
  extern "C" CVSDK_EXPORT CVSDKObject* Name##_initWithCause(CVSDKObject* cause) {               \
    return newError<Kind>(#Name "_initWithCause", false, nullptr, true, cause);                  \
  }                                                                                              \
  extern "C" CVSDK_EXPORT CVSDKObject* Name##_initWithMessage_cause(const char* message,        \
                                                                    CVSDKObject* cause) {       \
    return newError<Kind>(#Name "_initWithMessage_cause", true, message, true, cause);           \
  }

CORVANTA_HOST_ERROR_INITIALISERS(CVSDKThrowable, Throwable)
CORVANTA_HOST_ERROR_INITIALISERS(CVSDKException, Exception)
CORVANTA_HOST_ERROR_INITIALISERS(CVSDKUncheckedException, UncheckedException)
CORVANTA_HOST_ERROR_INITIALISERS(CVSDKIllegalStateException, IllegalStateException)
CORVANTA_HOST_ERROR_INITIALISERS(CVSDKCancellationException, CancellationException)

extern "C" {

CVSDK_EXPORT const char* CVSDKThrowable_message(CVSDKObject* object) {
  return guard(__func__, static_cast<const char*>(nullptr), [&]() -> const char* {
    const auto& message = throwable(object).throwable().message();
    // The pointer is lent from the message inside the held error, so it lives as long as the
    // throwable handle. An absent message gives NULL.
    return message ? message->c_str() : nullptr;  // lives in the held error
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKThrowable_cause(CVSDKObject* object) {
  return guard(__func__, kNone, [&] { return throwable(object).cause(); });
}

CVSDK_EXPORT CVSDKObject* CVSDKThrowable_asError(CVSDKObject* object) {
  return guard(__func__, kNone, [&] {
    // Wrap always builds a new CVSDKError, even for a HostError. A HostError's original host
    // object goes out only through the Handler form.
    return Any(errorToHost(throwable(object).error(), ErrorForm::Wrap)).detach();
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKThrowable_getStackTrace(CVSDKObject* object) {
  return guard(__func__, kNone, [&] { return throwable(object).stackTrace(); });
}

CVSDK_EXPORT void CVSDKThrowable_printStackTrace(CVSDKObject* object) {
  guard(__func__, [&] {
    const Throwable& t = throwable(object).throwable();
    // The text starts with the throwable's own line, followed by each frame indented under it,
    // then one Caused by line per cause. The walk stops at a cause that is not a Throwable or that
    // has no cause of its own. All of it is written to stderr with a single fputs.
    std::string out = t.toString() + "\n";
    for (const std::string& frame : t.stackTrace()) out += "    at " + frame + "\n";
    for (auto cause = t.cause(); cause; ) {
      out += "Caused by: " + errorText(cause) + "\n";
      const Throwable* next = asThrowable(cause);
      cause = next ? next->cause() : nullptr;
    }
    std::fputs(out.c_str(), stderr);
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKError_initWithDomain_code_userInfo(const char* domain, int64_t code,
                                                                  CVSDKObject* userInfo) {
  return guard(__func__, kNone, [&] {
    // asOptional lets userInfo be NULL. A given dictionary is copied, because ErrorObject freezes
    // the one it takes and the host's own dictionary must stay editable.
    auto* info = asOptional<DictionaryObject>(userInfo, "userInfo");
    return make<ErrorObject>(textFromHost(domain, "domain"), code, info ? info->copy() : nullptr).detach();
  });
}

CVSDK_EXPORT const char* CVSDKError_domain(CVSDKObject* object) {
  return guard(__func__, static_cast<const char*>(nullptr), [&] { return error(object).domain().c_str(); });
}

CVSDK_EXPORT int64_t CVSDKError_code(CVSDKObject* object) {
  return guard(__func__, int64_t{0}, [&] { return error(object).code(); });
}

CVSDK_EXPORT CVSDKObject* CVSDKError_userInfo(CVSDKObject* object) {
  // The dictionary is lent, not detached, so the host gets no reference of its own.
  return guard(__func__, kNone, [&]() -> CVSDKObject* { return &error(object).userInfo(); });
}

CVSDK_EXPORT const char* CVSDKError_localizedDescription(CVSDKObject* object) {
  return guard(__func__, static_cast<const char*>(nullptr), [&] {
    auto& e = error(object);
    // localizedDescription builds a new string on every call, so the error object lends the text
    // to keep it valid after this function returns.
    return e.lendText(e.localizedDescription());
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKError_sdkException(CVSDKObject* object) {
  // Returns NULL when the user info has no entry under kExceptionKey. Otherwise the object comes
  // back without a new reference.
  return guard(__func__, kNone, [&] { return error(object).sdkException(); });
}

}  // extern "C"

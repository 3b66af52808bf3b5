#pragma once
// The kinds every Firebase Authentication error becomes before it leaves AuthApi. Each carries the
// service error's description as its message and no cause.
//
//   FirebaseException
//   ├── FirebaseNetworkException                         17020
//   └── FirebaseAuthException                            every other code, and every other domain
//       ├── FirebaseAuthActionCodeException              17029, 17030
//       ├── FirebaseAuthEmailException                   17008
//       ├── FirebaseAuthInvalidCredentialsException      17004, 17021, 17041-17046, 17056
//       │   └── FirebaseAuthWeakPasswordException        17026
//       ├── FirebaseAuthInvalidUserException             17017
//       ├── FirebaseAuthRecentLoginRequiredException     17014
//       ├── FirebaseAuthMultiFactorException             17078, 17084, 17087, 17088
//       ├── FirebaseAuthUserCollisionException           17007, 17012, 17025
//       └── FirebaseAuthWebException                     17057, 17058, 17062
#include <exception>
#include <optional>
#include <string>

#include "corvanta/core/error/throwable.h"

namespace corvanta {

class AuthServiceError;

class FirebaseException : public Exception {
 public:
  explicit FirebaseException(std::string message) : Exception(std::optional<std::string>(std::move(message))) {}
  std::string qualifiedName() const override;
};

#define CORVANTA_DECLARE_FIREBASE_KIND(Name, Base) \
  class Name : public Base {                       \
   public:                                         \
    using Base::Base;                              \
    std::string qualifiedName() const override;    \
  }

CORVANTA_DECLARE_FIREBASE_KIND(FirebaseNetworkException, FirebaseException);
CORVANTA_DECLARE_FIREBASE_KIND(FirebaseAuthException, FirebaseException);
CORVANTA_DECLARE_FIREBASE_KIND(FirebaseAuthActionCodeException, FirebaseAuthException);
CORVANTA_DECLARE_FIREBASE_KIND(FirebaseAuthEmailException, FirebaseAuthException);
CORVANTA_DECLARE_FIREBASE_KIND(FirebaseAuthInvalidCredentialsException, FirebaseAuthException);
CORVANTA_DECLARE_FIREBASE_KIND(FirebaseAuthWeakPasswordException, FirebaseAuthInvalidCredentialsException);
CORVANTA_DECLARE_FIREBASE_KIND(FirebaseAuthInvalidUserException, FirebaseAuthException);
CORVANTA_DECLARE_FIREBASE_KIND(FirebaseAuthRecentLoginRequiredException, FirebaseAuthException);
CORVANTA_DECLARE_FIREBASE_KIND(FirebaseAuthMultiFactorException, FirebaseAuthException);
CORVANTA_DECLARE_FIREBASE_KIND(FirebaseAuthUserCollisionException, FirebaseAuthException);
CORVANTA_DECLARE_FIREBASE_KIND(FirebaseAuthWebException, FirebaseAuthException);

#undef CORVANTA_DECLARE_FIREBASE_KIND

// The kind of a service error: a domain other than the Auth error domain is the general kind; the
// two action-code codes first; then the code; an unlisted code is the general kind.
std::exception_ptr firebaseExceptionOf(const AuthServiceError& error);

}  // namespace corvanta

/*
 * Maps an auth service error to one of the Firebase exception kinds, and gives each kind its
 * qualified name. firebaseExceptionOf reads the error's domain, code and description. An error
 * outside the Auth error domain becomes the general FirebaseAuthException. Inside that domain, the
 * switch picks a kind by code, and an unlisted code also falls back to the general kind. Every
 * kind's qualifiedName joins the one file-local prefix with its class name.
 */
#include "corvanta/data/auth/remote/firebase_exceptions.h"

#include "corvanta/platform/firebase/auth_error_code.h"
#include "corvanta/platform/firebase/auth_service_error.h"

namespace corvanta {
namespace {
// The prefix is shared by every qualifiedName in this file. The anonymous namespace keeps it apart
// from other files' kPackage.
constexpr const char* kPackage = "com.ostrelvane.corvanta.sdk.data.auth.remote.";
}

std::string FirebaseException::qualifiedName() const { return std::string(kPackage) + "FirebaseException"; }

// #Name turns the class name into the text, so each kind's name is the prefix plus exactly its C++
// class name. Renaming a class changes the string.
#define CORVANTA_DEFINE_FIREBASE_KIND(Name) \
  std::string Name::qualifiedName() const { return std::string(kPackage) + #Name; }

CORVANTA_DEFINE_FIREBASE_KIND(FirebaseNetworkException)
CORVANTA_DEFINE_FIREBASE_KIND(FirebaseAuthException)
CORVANTA_DEFINE_FIREBASE_KIND(FirebaseAuthActionCodeException)
CORVANTA_DEFINE_FIREBASE_KIND(FirebaseAuthEmailException)
CORVANTA_DEFINE_FIREBASE_KIND(FirebaseAuthInvalidCredentialsException)
CORVANTA_DEFINE_FIREBASE_KIND(FirebaseAuthWeakPasswordException)
CORVANTA_DEFINE_FIREBASE_KIND(FirebaseAuthInvalidUserException)
CORVANTA_DEFINE_FIREBASE_KIND(FirebaseAuthRecentLoginRequiredException)
CORVANTA_DEFINE_FIREBASE_KIND(FirebaseAuthMultiFactorException)
CORVANTA_DEFINE_FIREBASE_KIND(FirebaseAuthUserCollisionException)
CORVANTA_DEFINE_FIREBASE_KIND(FirebaseAuthWebException)

#undef CORVANTA_DEFINE_FIREBASE_KIND

std::exception_ptr firebaseExceptionOf(const AuthServiceError& error) {
  // Whichever kind is chosen, the description becomes its message.
  const std::string& message = error.description();
  // The domain is checked before the code, so a listed number from another domain still yields the
  // general kind.
  if (error.domain() != kAuthErrorDomain) return makeError<FirebaseAuthException>(message);
  switch (error.code()) {
    case 17029:
    case 17030:
      return makeError<FirebaseAuthActionCodeException>(message);
    case 17020:
      return makeError<FirebaseNetworkException>(message);
    case 17008:
      return makeError<FirebaseAuthEmailException>(message);
    case 17004:
    case 17021:
    case 17041:
    case 17042:
    case 17043:
    case 17044:
    case 17045:
    case 17046:
    case 17056:
      return makeError<FirebaseAuthInvalidCredentialsException>(message);
    // FirebaseAuthWeakPasswordException derives from the invalid-credentials kind, so a handler
    // for that kind also catches this code.
    case 17026:
      return makeError<FirebaseAuthWeakPasswordException>(message);
    case 17017:
      return makeError<FirebaseAuthInvalidUserException>(message);
    case 17014:
      return makeError<FirebaseAuthRecentLoginRequiredException>(message);
    case 17078:
    case 17084:
    case 17087:
    case 17088:
      return makeError<FirebaseAuthMultiFactorException>(message);
    case 17007:
    case 17012:
    case 17025:
      return makeError<FirebaseAuthUserCollisionException>(message);
    case 17057:
    case 17058:
    case 17062:
      return makeError<FirebaseAuthWebException>(message);
    default:
      return makeError<FirebaseAuthException>(message);
  }
}

}  // namespace corvanta

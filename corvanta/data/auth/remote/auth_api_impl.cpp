/*
 * Each AuthApi operation hands off to a free coroutine that drives the Firebase Authentication
 * client in auth_. Client calls pass through firebaseCall, which turns an AuthServiceError into
 * its Firebase kind. Sign-ins and sign-up then read the new user's ID token through idTokenOf,
 * where a missing user or token ends as NoSessionException. The social sign-ins first obtain a
 * credential from their SDK and then share the credential sign-in path. Only token() forces a
 * refresh of the ID token.
 */
#include "corvanta/data/auth/remote/auth_api_impl.h"

#include <exception>

#include "corvanta/data/auth/remote/firebase_exceptions.h"
#include "corvanta/models/error/email_verification_no_sent_exception.h"
#include "corvanta/models/error/no_session_exception.h"
#include "corvanta/platform/firebase/auth_service_error.h"

namespace corvanta {
namespace {

using UserPointer = std::shared_ptr<FirebaseUser>;

// One call of the client: its service error leaves as its Firebase kind, anything else unchanged.
template <class T>
Task<T> firebaseCall(Task<T> call) {
  // The converted exception is thrown after the handler has ended, so the AuthServiceError is no
  // longer the one in flight; every other exception propagates as it was.
  std::exception_ptr kind;
  try {
    co_return co_await std::move(call);
  } catch (const AuthServiceError& error) {
    kind = firebaseExceptionOf(error);
  }
  std::rethrow_exception(kind);
}

// Non-template overload for tasks without a value; overload resolution prefers it to the template
// for a Task<void> argument.
Task<void> firebaseCall(Task<void> call) {
  std::exception_ptr kind;
  try {
    co_await std::move(call);
    co_return;
  } catch (const AuthServiceError& error) {
    kind = firebaseExceptionOf(error);
  }
  std::rethrow_exception(kind);
}

// The user's ID token with the given refresh; an absent token means no session.
Task<std::string> idTokenOf(UserPointer user, bool forceRefresh) {
  Task<std::optional<std::string>> fetching = firebaseCall(user->getIdToken(forceRefresh));
  std::optional<std::string> token = co_await std::move(fetching);
  // The client answered without error but gave no token, which counts as having no session.
  if (!token) throw NoSessionException();
  co_return std::move(*token);
}

// A sign-in call, then the signed-in user's token without a forced refresh.
Task<std::string> tokenAfter(Task<UserPointer> signingIn) {
  Task<UserPointer> signed_ = firebaseCall(std::move(signingIn));
  UserPointer user = co_await std::move(signed_);
  // A sign-in that succeeds without a user is treated the same as a missing session.
  if (!user) throw NoSessionException();
  // No forced refresh: the token is the one the sign-in just produced.
  Task<std::string> fetching = idTokenOf(std::move(user), false);
  co_return co_await std::move(fetching);
}

Task<std::string> registerUser(std::shared_ptr<FirebaseAuth> auth, std::string email, std::string password) {
  Task<UserPointer> creating = firebaseCall(auth->createUser(std::move(email), std::move(password)));
  UserPointer user = co_await std::move(creating);
  // A created account with no user object ends as NoSessionException before any e-mail is sent.
  if (!user) throw NoSessionException();
  // The verification e-mail goes out before the token is fetched; its failure leaves the account.
  Task<void> verifying = firebaseCall(user->sendEmailVerification());
  co_await std::move(verifying);
  Task<std::string> fetching = idTokenOf(std::move(user), false);
  co_return co_await std::move(fetching);
}

Task<std::string> facebookSignIn(std::shared_ptr<FacebookSdk> sdk, std::shared_ptr<FirebaseAuth> auth,
                                 std::optional<AnyValue> context) {
  // The SDK call is not wrapped in firebaseCall, so its errors leave unconverted.
  Task<AuthCredential> obtaining = sdk->login(std::move(context));
  AuthCredential credential = co_await std::move(obtaining);
  // Hands the wrapped FirebaseCredential to the client; errors from this sign-in and from the
  // token fetch are converted.
  Task<std::string> signingIn = tokenAfter(auth->signInWithCredential(credential.ios()));
  co_return co_await std::move(signingIn);
}

Task<std::string> googleSignIn(std::shared_ptr<GoogleSdk> sdk, std::shared_ptr<FirebaseAuth> auth,
                               std::string idToken) {
  Task<AuthCredential> obtaining = sdk->process(std::move(idToken));
  AuthCredential credential = co_await std::move(obtaining);
  Task<std::string> signingIn = tokenAfter(auth->signInWithCredential(credential.ios()));
  co_return co_await std::move(signingIn);
}

Task<std::string> currentToken(std::shared_ptr<FirebaseAuth> auth) {
  UserPointer user = auth->currentUser();
  if (!user) throw NoSessionException();
  // The forced refresh is what AuthApi::token promises; it is the only caller passing true.
  Task<std::string> fetching = idTokenOf(std::move(user), true);
  co_return co_await std::move(fetching);
}

Task<bool> emailVerified(std::shared_ptr<FirebaseAuth> auth) {
  UserPointer user = auth->currentUser();
  // Nobody signed in answers false rather than throwing.
  co_return user && user->isEmailVerified();
}

Task<void> sendVerification(std::shared_ptr<FirebaseAuth> auth) {
  UserPointer user = auth->currentUser();
  // Without a user this path throws EmailVerificationNoSentException rather than
  // NoSessionException.
  if (!user) throw EmailVerificationNoSentException();
  Task<void> sending = firebaseCall(user->sendEmailVerification());
  co_await std::move(sending);
}

Task<void> sendReset(std::shared_ptr<FirebaseAuth> auth, std::string email) {
  Task<void> sending = firebaseCall(auth->sendPasswordReset(std::move(email)));
  co_await std::move(sending);
}

}  // namespace

AuthApiImpl::AuthApiImpl(std::shared_ptr<FacebookSdk> facebookSdk, std::shared_ptr<GoogleSdk> googleSdk,
                         std::shared_ptr<FirebaseAuth> auth)
    : facebookSdk_(std::move(facebookSdk)),
      googleSdk_(std::move(googleSdk)),
      auth_(auth ? std::move(auth) : FirebaseAuth::shared()) {}

Task<std::string> AuthApiImpl::facebookLogin(std::optional<AnyValue> context) {
  return facebookSignIn(facebookSdk_, auth_, std::move(context));
}

Task<void> AuthApiImpl::forgotPassword(std::string email) { return sendReset(auth_, std::move(email)); }

Task<bool> AuthApiImpl::isEmailVerified() { return emailVerified(auth_); }

std::optional<std::string> AuthApiImpl::signedInEmail() const {
  const UserPointer user = auth_->currentUser();
  // An anonymous user passes through to user->email(), whose own absence reaches the caller.
  return user ? user->email() : std::nullopt;
}

Task<std::string> AuthApiImpl::loginAnonymous() { return tokenAfter(auth_->signInAnonymously()); }

Task<std::string> AuthApiImpl::loginWithCredentials(std::string email, std::string password) {
  return tokenAfter(auth_->signIn(std::move(email), std::move(password)));
}

Task<std::string> AuthApiImpl::processGoogleLogin(std::string idToken) {
  return googleSignIn(googleSdk_, auth_, std::move(idToken));
}

Task<std::string> AuthApiImpl::registerUserCredentials(std::string email, std::string password) {
  return registerUser(auth_, std::move(email), std::move(password));
}

Task<std::string> AuthApiImpl::token() { return currentToken(auth_); }

Task<void> AuthApiImpl::verifyEmail() { return sendVerification(auth_); }

}  // namespace corvanta

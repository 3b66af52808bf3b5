#include "corvanta/data/auth/auth_repository_impl.h"

#include <utility>

namespace corvanta {

AuthRepositoryImpl::AuthRepositoryImpl(std::shared_ptr<UserDataSource> userDataSource,
                                       std::shared_ptr<AuthDataSource> authDataSource)
    : userDataSource_(std::move(userDataSource)), authDataSource_(std::move(authDataSource)) {}

// The social registrations have no registration step at Firebase Authentication of their own:
// they sign in like the matching login and register the profile instead of reading it. Each
// operation that signs a user in holds the sign-in turn from its first call to its last, and once
// someone is signed in, the profile cache lets go of every other account.

Task<UserResponse> AuthRepositoryImpl::facebookLogin(std::optional<AnyValue> context) {
  AsyncMutex::Guard turn = co_await signInTurn_.scopedLock();
  co_await authDataSource_->facebookLogin(std::move(context));
  co_await userDataSource_->forgetOtherAccounts();
  co_return co_await userDataSource_->getUser();
}

Task<UserResponse> AuthRepositoryImpl::facebookRegister(std::optional<AnyValue> context) {
  AsyncMutex::Guard turn = co_await signInTurn_.scopedLock();
  co_await authDataSource_->facebookLogin(std::move(context));
  co_await userDataSource_->forgetOtherAccounts();
  co_return co_await userDataSource_->registerUser();
}

Task<void> AuthRepositoryImpl::forgotPassword(std::string email) {
  co_await authDataSource_->forgotPassword(std::move(email));
}

Task<UserResponse> AuthRepositoryImpl::googleLogin(std::string idToken) {
  AsyncMutex::Guard turn = co_await signInTurn_.scopedLock();
  co_await authDataSource_->googleLogin(std::move(idToken));
  co_await userDataSource_->forgetOtherAccounts();
  co_return co_await userDataSource_->getUser();
}

Task<UserResponse> AuthRepositoryImpl::googleRegister(std::string idToken) {
  AsyncMutex::Guard turn = co_await signInTurn_.scopedLock();
  co_await authDataSource_->googleLogin(std::move(idToken));
  co_await userDataSource_->forgetOtherAccounts();
  co_return co_await userDataSource_->registerUser();
}

Task<bool> AuthRepositoryImpl::isEmailVerified() { co_return co_await authDataSource_->isEmailVerified(); }

Task<void> AuthRepositoryImpl::loginAnonymous() {
  AsyncMutex::Guard turn = co_await signInTurn_.scopedLock();
  co_await authDataSource_->loginAnonymous();
  co_await userDataSource_->forgetOtherAccounts();
}

Task<std::optional<UserResponse>> AuthRepositoryImpl::loginWithCredentials(std::string email, std::string password) {
  AsyncMutex::Guard turn = co_await signInTurn_.scopedLock();
  co_await authDataSource_->loginWithCredentials(std::move(email), std::move(password));
  co_await userDataSource_->forgetOtherAccounts();
  co_return co_await userDataSource_->getUser();
}

Task<UserResponse> AuthRepositoryImpl::registerUserCredentials(std::string email, std::string password) {
  AsyncMutex::Guard turn = co_await signInTurn_.scopedLock();
  co_await authDataSource_->registerUserCredentials(std::move(email), std::move(password));
  co_await userDataSource_->forgetOtherAccounts();
  co_return co_await userDataSource_->registerUser();
}

Task<void> AuthRepositoryImpl::sendEmailVerification() { co_await authDataSource_->sendEmailVerification(); }

Task<Flow<std::string>> AuthRepositoryImpl::token() { co_return authDataSource_->token(); }

}  // namespace corvanta

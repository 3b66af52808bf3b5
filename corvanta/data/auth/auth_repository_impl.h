#pragma once
// Sign-in and sign-up at Firebase Authentication followed by the profile at the backend: a
// sign-in reads the profile, a sign-up registers it. Each second call is made only after the
// first returned; nothing is caught.
//
// Sign-ins and sign-ups (the anonymous one too) run one at a time, each whole, in the order they
// asked. The profile step authorises with whoever is signed in when it sends, and the token save
// is not ordered with the switch of the signed-in user; run at once, one account's profile step
// could go out with the other's token and an earlier sign-in's token could be saved last. The
// wait holds no thread. A sign-in whose profile step waits on a hung backend keeps the turn until
// its request times out; cancelled, it gives the turn up as soon as it stops.
#include <memory>

#include "corvanta/core/coroutines/async_mutex.h"
#include "corvanta/data/auth/auth_repository.h"
#include "corvanta/data/auth/datasource/auth_data_source.h"
#include "corvanta/data/user/datasource/user_data_source.h"

namespace corvanta {

class AuthRepositoryImpl final : public AuthRepository {
 public:
  AuthRepositoryImpl(std::shared_ptr<UserDataSource> userDataSource, std::shared_ptr<AuthDataSource> authDataSource);

  Task<UserResponse> facebookLogin(std::optional<AnyValue> context) override;
  Task<UserResponse> facebookRegister(std::optional<AnyValue> context) override;
  Task<void> forgotPassword(std::string email) override;
  Task<UserResponse> googleLogin(std::string idToken) override;
  Task<UserResponse> googleRegister(std::string idToken) override;
  Task<bool> isEmailVerified() override;
  Task<void> loginAnonymous() override;
  Task<std::optional<UserResponse>> loginWithCredentials(std::string email, std::string password) override;
  Task<UserResponse> registerUserCredentials(std::string email, std::string password) override;
  Task<void> sendEmailVerification() override;
  Task<Flow<std::string>> token() override;

 private:
  std::shared_ptr<UserDataSource> userDataSource_;
  std::shared_ptr<AuthDataSource> authDataSource_;
  // Held by one sign-in or sign-up from its authentication step to the end of its profile step.
  AsyncMutex signInTurn_;
};

}  // namespace corvanta

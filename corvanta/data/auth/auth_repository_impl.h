#pragma once
// Sign-in and sign-up at Firebase Authentication followed by the profile at the backend: a
// sign-in reads the profile, a sign-up registers it. Each second call is made only after the
// first returned; nothing is caught.
#include <memory>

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
};

}  // namespace corvanta

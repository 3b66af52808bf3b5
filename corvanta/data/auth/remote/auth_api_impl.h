#pragma once
// AuthApi over the Firebase Authentication client. Stateless apart from its two social providers:
// the signed-in user is the client's, and every operation asks the client anew. Every service
// error leaves as its Firebase kind (firebase_exceptions.h).
#include <memory>

#include "corvanta/data/auth/remote/auth_api.h"
#include "corvanta/data/auth/remote/sdk/facebook_sdk.h"
#include "corvanta/data/auth/remote/sdk/google_sdk.h"
#include "corvanta/platform/firebase/firebase_auth.h"

namespace corvanta {

class AuthApiImpl final : public AuthApi {
 public:
  // `auth` null: the default application's client, FirebaseAuth::shared().
  AuthApiImpl(std::shared_ptr<FacebookSdk> facebookSdk, std::shared_ptr<GoogleSdk> googleSdk,
              std::shared_ptr<FirebaseAuth> auth = nullptr);

  Task<std::string> facebookLogin(std::optional<AnyValue> context) override;
  Task<void> forgotPassword(std::string email) override;
  Task<bool> isEmailVerified() override;
  std::optional<std::string> signedInEmail() const override;
  Task<std::string> loginAnonymous() override;
  Task<std::string> loginWithCredentials(std::string email, std::string password) override;
  Task<std::string> processGoogleLogin(std::string idToken) override;
  Task<std::string> registerUserCredentials(std::string email, std::string password) override;
  Task<std::string> token() override;
  Task<void> verifyEmail() override;

 private:
  std::shared_ptr<FacebookSdk> facebookSdk_;
  std::shared_ptr<GoogleSdk> googleSdk_;
  std::shared_ptr<FirebaseAuth> auth_;
};

}  // namespace corvanta

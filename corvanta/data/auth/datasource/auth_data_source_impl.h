#pragma once
// AuthDataSource over AuthApi and the stored settings. Keeps no state: the token lives only in
// the preferences file.
#include <memory>

#include "corvanta/data/auth/datasource/auth_data_source.h"
#include "corvanta/data/auth/remote/auth_api.h"
#include "corvanta/data/core/datastore/data_store_api.h"
#include "corvanta/platform/firebase/firebase_auth.h"

namespace corvanta {

class AuthDataSourceImpl final : public AuthDataSource {
 public:
  // `sessionKeeper`, when given, is the authentication client that keeps the signed-in user
  // across launches: a sign-in's token is then saved under its lock and only while its kept
  // session still names this process's user, so that processes sharing a home that sign in at
  // once end with the kept session and the saved token of one user, the last to sign in.
  AuthDataSourceImpl(std::shared_ptr<AuthApi> authApi, std::shared_ptr<DataStoreApi> dataStoreApi,
                     std::shared_ptr<FirebaseAuth> sessionKeeper = nullptr);

  Task<void> facebookLogin(std::optional<AnyValue> context) override;
  Task<void> forgotPassword(std::string email) override;
  Task<void> googleLogin(std::string idToken) override;
  Task<bool> isEmailVerified() override;
  Task<void> loginAnonymous() override;
  Task<void> loginWithCredentials(std::string email, std::string password) override;
  Task<void> registerUserCredentials(std::string email, std::string password) override;
  Task<void> sendEmailVerification() override;
  // The settings stream, latest-wins, one forced token refresh per settings item; each item gives
  // the stored token when there is one, else the fresh one, after saving it with the item's
  // other settings. That save is one conditional edit: when the file no longer holds the item
  // (a newer sign-in or save came first) it writes nothing and the step gives nothing, as the
  // newer item's step takes over.
  Flow<std::string> token() override;

 private:
  std::shared_ptr<AuthApi> authApi_;
  std::shared_ptr<DataStoreApi> dataStoreApi_;
  std::shared_ptr<FirebaseAuth> sessionKeeper_;
};

}  // namespace corvanta

#pragma once
// The backend's profile joined with the cache. getUser answers the cached profile when the HTTP
// transport fails or times out, but only to the account that profile belongs to; every other
// failure of its request or cache write becomes NoSessionException carrying it. registerUser and
// updateUser catch nothing.
//
// The cache holds one row at most: a read's answer and a registration replace whatever it held,
// and a switch of account removes the previous account's row. A row is never answered to another
// account, even one that a read of the previous account wrote back after the switch.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "corvanta/data/user/datasource/user_data_source.h"
#include "corvanta/data/user/local/user_dao.h"
#include "corvanta/data/user/remote/user_api.h"

namespace corvanta {

class UserDataSourceImpl final : public UserDataSource {
 public:
  // Who is signed in now: the account's e-mail, absent when nobody is or the account has none
  // (an anonymous user). The container asks AuthApi::signedInEmail.
  using SignedInEmail = std::function<std::optional<std::string>()>;

  UserDataSourceImpl(std::shared_ptr<UserDao> userDao, std::shared_ptr<UserApi> userApi,
                     SignedInEmail signedInEmail);

  Task<UserResponse> getUser() override;
  Task<UserResponse> registerUser() override;
  Task<UserResponse> updateUser(User user) override;
  Task<void> forgetOtherAccounts() override;

 private:
  // Whether `cached` is the profile of the account signed in now.
  bool belongsToSignedInAccount(const Profile& cached) const;

  std::shared_ptr<UserDao> userDao_;
  std::shared_ptr<UserApi> userApi_;
  SignedInEmail signedInEmail_;
};

}  // namespace corvanta

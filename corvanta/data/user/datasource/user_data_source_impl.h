#pragma once
// The backend's profile joined with the cache. getUser answers the cached profile when the HTTP
// transport fails or times out; every other failure of its request or cache write becomes
// NoSessionException carrying it. registerUser and updateUser catch nothing.
#include <memory>

#include "corvanta/data/user/datasource/user_data_source.h"
#include "corvanta/data/user/local/user_dao.h"
#include "corvanta/data/user/remote/user_api.h"

namespace corvanta {

class UserDataSourceImpl final : public UserDataSource {
 public:
  UserDataSourceImpl(std::shared_ptr<UserDao> userDao, std::shared_ptr<UserApi> userApi);

  Task<UserResponse> getUser() override;
  Task<UserResponse> registerUser() override;
  Task<UserResponse> updateUser(User user) override;

 private:
  std::shared_ptr<UserDao> userDao_;
  std::shared_ptr<UserApi> userApi_;
};

}  // namespace corvanta

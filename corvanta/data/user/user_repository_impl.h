#pragma once
// The profile as the display record: the e-mail-verified flag is asked for only after the
// profile operation succeeded.
#include <memory>

#include "corvanta/data/auth/datasource/auth_data_source.h"
#include "corvanta/data/user/datasource/user_data_source.h"
#include "corvanta/data/user/user_repository.h"

namespace corvanta {

class UserRepositoryImpl final : public UserRepository {
 public:
  UserRepositoryImpl(std::shared_ptr<UserDataSource> userDataSource, std::shared_ptr<AuthDataSource> authDataSource);

  Task<UserUi> getUser() override;
  Task<UserUi> updateUser(User user) override;
  // Picture uploads are not built: always the not-implemented error, nothing called.
  Task<UserUi> updateUserPhoto() override;

 private:
  std::shared_ptr<UserDataSource> userDataSource_;
  std::shared_ptr<AuthDataSource> authDataSource_;
};

}  // namespace corvanta

#pragma once
// What the profile use cases call: the profile as a display record with the e-mail-verified flag.
#include "corvanta/core/coroutines/task.h"
#include "corvanta/models/remote/user/user.h"
#include "corvanta/models/ui/user/user_ui.h"

namespace corvanta {

class UserRepository {
 public:
  virtual ~UserRepository() = default;
  virtual Task<UserUi> getUser() = 0;
  virtual Task<UserUi> updateUser(User user) = 0;
  virtual Task<UserUi> updateUserPhoto() = 0;
};

}  // namespace corvanta

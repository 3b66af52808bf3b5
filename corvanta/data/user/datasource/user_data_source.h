#pragma once
// The backend's "user" resource joined with the profile cache, which answers when the backend
// cannot be reached.
#include "corvanta/core/coroutines/task.h"
#include "corvanta/models/remote/user/user.h"
#include "corvanta/models/remote/user/user_response.h"

namespace corvanta {

class UserDataSource {
 public:
  virtual ~UserDataSource() = default;
  virtual Task<UserResponse> getUser() = 0;
  virtual Task<UserResponse> registerUser() = 0;
  virtual Task<UserResponse> updateUser(User user) = 0;
};

}  // namespace corvanta

#pragma once
// The three requests of the backend's "user" resource.
#include "corvanta/core/coroutines/task.h"
#include "corvanta/models/remote/user/user.h"
#include "corvanta/models/remote/user/user_response.h"

namespace corvanta {

class UserApi {
 public:
  virtual ~UserApi() = default;
  virtual Task<UserResponse> getUser() = 0;                // GET "user"
  virtual Task<UserResponse> registerUser() = 0;           // POST "user", empty body
  virtual Task<UserResponse> updateUser(User user) = 0;    // PUT "user" with the user's JSON form
};

}  // namespace corvanta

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
  // Called once a sign-in or sign-up has switched the signed-in account: removes what the cache
  // keeps of any other account. A store that keeps nothing per account (a host's own, say) has
  // nothing to do.
  virtual Task<void> forgetOtherAccounts() { co_return; }
};

}  // namespace corvanta

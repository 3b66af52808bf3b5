#pragma once
// What the authentication use cases call: a sign-in reads the profile afterwards, a sign-up
// registers it; the rest passes through to the data source.
#include <optional>
#include <string>

#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/coroutines/task.h"
#include "corvanta/core/model/any_value.h"
#include "corvanta/models/remote/user/user_response.h"

namespace corvanta {

class AuthRepository {
 public:
  virtual ~AuthRepository() = default;
  virtual Task<UserResponse> facebookLogin(std::optional<AnyValue> context) = 0;
  virtual Task<UserResponse> facebookRegister(std::optional<AnyValue> context) = 0;
  virtual Task<void> forgotPassword(std::string email) = 0;
  virtual Task<UserResponse> googleLogin(std::string idToken) = 0;
  virtual Task<UserResponse> googleRegister(std::string idToken) = 0;
  virtual Task<bool> isEmailVerified() = 0;
  virtual Task<void> loginAnonymous() = 0;
  // Declared optional: a host implementation may answer none.
  virtual Task<std::optional<UserResponse>> loginWithCredentials(std::string email, std::string password) = 0;
  virtual Task<UserResponse> registerUserCredentials(std::string email, std::string password) = 0;
  virtual Task<void> sendEmailVerification() = 0;
  // Returns the token stream without waiting for any item.
  virtual Task<Flow<std::string>> token() = 0;
};

}  // namespace corvanta

#pragma once
// Firebase Authentication joined with the stored settings: every sign-in and sign-up saves its ID
// token under "token"; the token stream follows the settings.
#include <optional>
#include <string>

#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/coroutines/task.h"
#include "corvanta/core/model/any_value.h"

namespace corvanta {

class AuthDataSource {
 public:
  virtual ~AuthDataSource() = default;
  virtual Task<void> facebookLogin(std::optional<AnyValue> context) = 0;
  virtual Task<void> forgotPassword(std::string email) = 0;
  virtual Task<void> googleLogin(std::string idToken) = 0;
  virtual Task<bool> isEmailVerified() = 0;
  virtual Task<void> loginAnonymous() = 0;
  virtual Task<void> loginWithCredentials(std::string email, std::string password) = 0;
  virtual Task<void> registerUserCredentials(std::string email, std::string password) = 0;
  virtual Task<void> sendEmailVerification() = 0;
  // Handed out at once; never ends on its own.
  virtual Flow<std::string> token() = 0;
};

}  // namespace corvanta

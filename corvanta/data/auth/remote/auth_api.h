#pragma once
// The one gateway to Firebase Authentication: sign-up, sign-in, ID tokens, verification and
// password-reset e-mails, and the e-mail-verified flag.
#include <optional>
#include <string>

#include "corvanta/core/coroutines/task.h"
#include "corvanta/core/model/any_value.h"

namespace corvanta {

class AuthApi {
 public:
  virtual ~AuthApi() = default;
  // `context` is the host's Facebook sign-in context; may be absent.
  virtual Task<std::string> facebookLogin(std::optional<AnyValue> context) = 0;
  virtual Task<void> forgotPassword(std::string email) = 0;
  virtual Task<bool> isEmailVerified() = 0;
  // The signed-in account's e-mail, asking no service; absent when nobody is signed in or the
  // account has none (an anonymous user). The profile cache answers offline only for this
  // account, so an implementation that cannot tell (a host's own) answers absent.
  virtual std::optional<std::string> signedInEmail() const { return std::nullopt; }
  virtual Task<std::string> loginAnonymous() = 0;
  virtual Task<std::string> loginWithCredentials(std::string email, std::string password) = 0;
  virtual Task<std::string> processGoogleLogin(std::string idToken) = 0;
  virtual Task<std::string> registerUserCredentials(std::string email, std::string password) = 0;
  // The signed-in user's ID token, refresh forced.
  virtual Task<std::string> token() = 0;
  virtual Task<void> verifyEmail() = 0;
};

}  // namespace corvanta

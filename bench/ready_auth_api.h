#pragma once
// An AuthApi that answers its one token at once, so that a bench of the HTTP client measures the
// client and the transport, not a token fetch; its other calls are never made by the client.
#include <optional>
#include <string>
#include <utility>

#include "corvanta/data/auth/remote/auth_api.h"

namespace corvanta::bench {

class ReadyAuthApi final : public AuthApi {
 public:
  explicit ReadyAuthApi(std::string token) : token_(std::move(token)) {}

  Task<std::string> token() override { co_return token_; }
  Task<std::string> facebookLogin(std::optional<AnyValue>) override { co_return ""; }
  Task<void> forgotPassword(std::string) override { co_return; }
  Task<bool> isEmailVerified() override { co_return false; }
  Task<std::string> loginAnonymous() override { co_return ""; }
  Task<std::string> loginWithCredentials(std::string, std::string) override { co_return ""; }
  Task<std::string> processGoogleLogin(std::string) override { co_return ""; }
  Task<std::string> registerUserCredentials(std::string, std::string) override { co_return ""; }
  Task<void> verifyEmail() override { co_return; }

 private:
  std::string token_;
};

}  // namespace corvanta::bench

/*
 * Gives the HTTP client's tests an AuthApi whose token() runs a function the test supplies and
 * counts each call, while every other operation fails with UnsupportedOperationException. The two
 * factories build the common sources: one that yields a fixed token and one that fails with a
 * given error. Tests read tokenCalls() to see how often the client asked for a token.
 */
#pragma once
// An AuthApi for the HTTP client's tests: only `token` answers, from a function of the test.
#include <atomic>
#include <functional>
#include <string>

#include "corvanta/core/error/throwable.h"
#include "corvanta/data/auth/remote/auth_api.h"

namespace corvanta::testing {

class TestAuthApi final : public AuthApi {
 public:
  using TokenSource = std::function<Task<std::string>()>;
  explicit TestAuthApi(TokenSource source) : source_(std::move(source)) {}

  // Answers `token` at once.
  static std::shared_ptr<TestAuthApi> answering(std::string token) {
    return std::make_shared<TestAuthApi>([token] { return ready(token); });
  }
  // Fails every token request with `error`.
  static std::shared_ptr<TestAuthApi> failing(std::exception_ptr error) {
    return std::make_shared<TestAuthApi>([error] { return raise(error); });
  }

  int tokenCalls() const { return calls_.load(); }

  // The count rises before the source runs, so a source that fails still counts as a call.
  Task<std::string> token() override {
    ++calls_;
    return source_();
  }
  Task<std::string> facebookLogin(std::optional<AnyValue>) override { return unused(); }
  Task<void> forgotPassword(std::string) override { return unusedVoid(); }
  Task<bool> isEmailVerified() override { return unusedBool(); }
  Task<std::string> loginAnonymous() override { return unused(); }
  Task<std::string> loginWithCredentials(std::string, std::string) override { return unused(); }
  Task<std::string> processGoogleLogin(std::string) override { return unused(); }
  Task<std::string> registerUserCredentials(std::string, std::string) override { return unused(); }
  Task<void> verifyEmail() override { return unusedVoid(); }

 private:
  static Task<std::string> ready(std::string token) { co_return token; }
  // The trailing co_return only makes this a coroutine, so the rethrow happens inside its body and
  // is handed to the Task's promise rather than escaping the factory call.
  static Task<std::string> raise(std::exception_ptr error) {
    std::rethrow_exception(error);
    co_return "";
  }
  static Task<std::string> unused() {
    throw UnsupportedOperationException(std::optional<std::string>("not used by the HTTP client"));
    co_return "";
  }
  static Task<void> unusedVoid() {
    throw UnsupportedOperationException(std::optional<std::string>("not used by the HTTP client"));
    co_return;
  }
  static Task<bool> unusedBool() {
    throw UnsupportedOperationException(std::optional<std::string>("not used by the HTTP client"));
    co_return false;
  }

  TokenSource source_;
  std::atomic<int> calls_{0};
};

}  // namespace corvanta::testing

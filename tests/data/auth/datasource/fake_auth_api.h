/*
 * Each public override passes self(), a shared_ptr to this fake, into a static coroutine, so the
 * fake stays alive for as long as the task runs. Every operation first goes through enter(), which
 * records the call name and throws any failure set for it. The mutex guards the recorded calls,
 * the failures and the sign-in token, while the refresh count is atomic. Tests set tokens,
 * failures and the pause, then read calls() and refreshes() to see what the code under test asked
 * for.
 */
#pragma once
// An AuthApi that answers from memory: sign-ins give the token set for them, token() gives
// "fresh-1", "fresh-2", ... (after an optional pause, so latest-wins steps overlap), and any
// operation can be told to fail.
#include <atomic>
#include <chrono>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "corvanta/core/coroutines/delay.h"
#include "corvanta/data/auth/remote/auth_api.h"

namespace corvanta::testing {

// shared_from_this requires that the fake is owned by a shared_ptr; otherwise self() throws
// std::bad_weak_ptr.
class FakeAuthApi final : public AuthApi, public std::enable_shared_from_this<FakeAuthApi> {
 public:
  void setSignInToken(std::string token) {
    std::lock_guard lock(mutex_);
    signInToken_ = std::move(token);
  }
  void fail(const std::string& operation, std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    failures_[operation] = std::move(error);
  }
  // Zero, the default, skips the delay entirely.
  void setRefreshPause(std::chrono::microseconds pause) { refreshPause_ = pause; }
  // Counts only the refreshes that passed enter(), so a failed token call is not counted.
  int refreshes() const { return refreshes_; }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  // Each sign-in records its own operation name, which tests use both in calls() and as the key
  // passed to fail().
  Task<std::string> facebookLogin(std::optional<AnyValue>) override { return signIn(self(), "facebookLogin"); }
  Task<void> forgotPassword(std::string email) override { return plain(self(), "forgotPassword(" + email + ")"); }
  Task<bool> isEmailVerified() override { return verified(self()); }
  Task<std::string> loginAnonymous() override { return signIn(self(), "loginAnonymous"); }
  Task<std::string> loginWithCredentials(std::string, std::string) override {
    return signIn(self(), "loginWithCredentials");
  }
  Task<std::string> processGoogleLogin(std::string) override { return signIn(self(), "processGoogleLogin"); }
  Task<std::string> registerUserCredentials(std::string, std::string) override {
    return signIn(self(), "registerUserCredentials");
  }
  Task<std::string> token() override { return refresh(self()); }
  Task<void> verifyEmail() override { return plain(self(), "verifyEmail"); }

 private:
  std::shared_ptr<FakeAuthApi> self() { return shared_from_this(); }

  void enter(const std::string& call) {
    std::exception_ptr error;
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(call);
      if (auto found = failures_.find(call.substr(0, call.find('('))); found != failures_.end()) error = found->second;
    }
    // The error is rethrown outside the lock and after the call was recorded, so failed calls
    // still show in calls().
    if (error) std::rethrow_exception(error);
  }

  static Task<std::string> signIn(std::shared_ptr<FakeAuthApi> api, std::string call) {
    api->enter(call);
    // The token is read under the lock, so a concurrent setSignInToken cannot tear it.
    std::lock_guard lock(api->mutex_);
    co_return api->signInToken_;
  }
  static Task<void> plain(std::shared_ptr<FakeAuthApi> api, std::string call) {
    api->enter(call);
    co_return;
  }
  static Task<bool> verified(std::shared_ptr<FakeAuthApi> api) {
    api->enter("isEmailVerified");
    co_return true;
  }
  static Task<std::string> refresh(std::shared_ptr<FakeAuthApi> api) {
    api->enter("token");
    // The number is taken before the pause, so overlapping refreshes get distinct numbers in the
    // order they started.
    const int number = ++api->refreshes_;
    if (api->refreshPause_.count() > 0) {
      Task<void> pausing = delay(api->refreshPause_);
      co_await std::move(pausing);
    }
    co_return "fresh-" + std::to_string(number);
  }

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::map<std::string, std::exception_ptr> failures_;
  // Used by sign-ins when setSignInToken was never called.
  std::string signInToken_ = "signed-in";
  std::atomic<int> refreshes_{0};
  std::chrono::microseconds refreshPause_{0};
};

}  // namespace corvanta::testing

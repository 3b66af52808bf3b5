/*
 * Test doubles for the auth repository, the user repository and the settings store. Each call
 * writes a line of text into a CallLog, together with the dispatcher current at that moment. The
 * call then returns a canned value or rethrows the exception_ptr that a test put in `failure`.
 * Tests set the public fields before starting a use case and read the logs afterwards. The sample
 * builders make the canned values, so expected results can be built the same way.
 */
#pragma once
// Repositories and a settings store that answer as a test tells them, recording every call and
// the thread it came on.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/data/auth/auth_repository.h"
#include "corvanta/data/core/datastore/data_store_api.h"
#include "corvanta/data/user/user_repository.h"

namespace corvanta::testing {

// Every field except the email is fixed, so expected responses differ only by email.
inline UserResponse sampleResponse(std::string email) {
  return UserResponse(PostUrl(Fields("access", "key", "policy", "signature"), "https://upload.test"),
                      "https://read.test", User(std::move(email), true, 7, "Ada", "picture"));
}

inline UserUi sampleUserUi(std::string name) {
  return UserUi(std::move(name), "ada@example.com", true, std::nullopt, Type::Regular, std::string("push"),
                true);
}

// The calls a fake received, as text, with the dispatcher each came on.
class CallLog {
 public:
  // Both vectors are appended under one lock, so index i of each always belongs to the same call.
  void add(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    dispatchers_.push_back(Dispatcher::current());
  }
  // Returns a copy, so a test can iterate it while fakes keep logging on other threads.
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<const Dispatcher*> dispatchers() const {
    std::lock_guard lock(mutex_);
    return dispatchers_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<const Dispatcher*> dispatchers_;
};

// Answers every operation with a fixed value, or raises `failure` when one is set. `gate`, when
// set, is awaited before answering (a wait that cancellation ends).
class FakeAuthRepository final : public AuthRepository {
 public:
  std::exception_ptr failure;
  std::optional<UserResponse> loginAnswer = sampleResponse("login@example.com");
  // Called afresh on each operation, so each call awaits a new Task from it.
  std::function<Task<void>()> gate;
  // Returned as is by token(). A test can replace it with a flow that fails.
  Flow<std::string> tokens = flowOf<std::string>({"t1", "t2"});
  CallLog log;

  Task<UserResponse> facebookLogin(std::optional<AnyValue> context) override {
    co_await answer("facebookLogin " + textOf(context));
    co_return sampleResponse("facebook@example.com");
  }
  Task<UserResponse> facebookRegister(std::optional<AnyValue> context) override {
    co_await answer("facebookRegister " + textOf(context));
    co_return sampleResponse("facebook@example.com");
  }
  Task<void> forgotPassword(std::string email) override { co_await answer("forgotPassword " + email); }
  Task<UserResponse> googleLogin(std::string idToken) override {
    co_await answer("googleLogin " + idToken);
    co_return sampleResponse("google@example.com");
  }
  Task<UserResponse> googleRegister(std::string idToken) override {
    co_await answer("googleRegister " + idToken);
    co_return sampleResponse("google@example.com");
  }
  Task<bool> isEmailVerified() override {
    co_await answer("isEmailVerified");
    co_return true;
  }
  Task<void> loginAnonymous() override { co_await answer("loginAnonymous"); }
  Task<std::optional<UserResponse>> loginWithCredentials(std::string email, std::string password) override {
    co_await answer("loginWithCredentials " + email + " " + password);
    co_return loginAnswer;
  }
  Task<UserResponse> registerUserCredentials(std::string email, std::string password) override {
    co_await answer("registerUserCredentials " + email + " " + password);
    co_return sampleResponse(email);
  }
  Task<void> sendEmailVerification() override { co_await answer("sendEmailVerification"); }
  Task<Flow<std::string>> token() override {
    co_await answer("token");
    co_return tokens;
  }

 private:
  // The call is logged before the gate and before the failure, so a call that then waits or fails
  // is still recorded. The failure is raised only once the gate lets the call through.
  Task<void> answer(std::string call) {
    log.add(std::move(call));
    if (gate) {
      Task<void> waiting = gate();
      co_await std::move(waiting);
    }
    if (failure) std::rethrow_exception(failure);
  }
};

class FakeUserRepository final : public UserRepository {
 public:
  std::exception_ptr failure;
  CallLog log;
  std::vector<User> updates;

  Task<UserUi> getUser() override {
    log.add("getUser");
    // The failure is checked before `updates` is touched, so a failing update is logged but no
    // user is stored.
    if (failure) std::rethrow_exception(failure);
    co_return sampleUserUi("Stored");
  }
  Task<UserUi> updateUser(User user) override {
    log.add("updateUser");
    if (failure) std::rethrow_exception(failure);
    {
      // Guarded because calls can come on several worker threads.
      std::lock_guard lock(mutex_);
      updates.push_back(user);
    }
    co_return sampleUserUi(user.name());
  }
  Task<UserUi> updateUserPhoto() override {
    log.add("updateUserPhoto");
    co_return sampleUserUi("Photo");
  }

 private:
  std::mutex mutex_;
};

// Turns an exception_ptr into a Task, so a flow body can fail the way a real stream would.
inline Task<void> raise(std::exception_ptr error) {
  std::rethrow_exception(error);
  co_return;
}

class FakeDataStoreApi final : public DataStoreApi {
 public:
  std::exception_ptr failure;
  Flow<AppInfo> stream = flowOf<AppInfo>({AppInfo(true, std::nullopt, LocalType::REGULAR)});
  CallLog log;

  // The stream, or one that fails with `failure` when that is set.
  Flow<AppInfo> settings() const override {
    if (!failure) return stream;
    // Captures the error by value when settings() is called. The returned flow keeps failing even
    // if the test later clears `failure`.
    return flow<AppInfo>([error = failure](FlowCollector<AppInfo>) { return raise(error); });
  }
  Task<void> save(AppInfo settings) override {
    // The log line carries the whole settings value, so a test can check exactly what was saved.
    log.add("save " + settings.toString());
    if (failure) std::rethrow_exception(failure);
    co_return;
  }
};

}  // namespace corvanta::testing

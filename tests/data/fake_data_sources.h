/*
 * Gives repository tests scriptable user and auth data sources that log every call to one shared
 * CallLog. Each operation goes through Scripted::answer, which logs the operation's name and then
 * either returns a fixed field of the object or raises the error scripted for that name with
 * failWith. With finishLater set, the outcome comes from a detached thread after a 30 ms pause,
 * which first logs "<name> returned", so the log shows whether a caller waited. The auth source
 * also records each call's arguments, and its token() logs to its own tokenCalls instead.
 */
#pragma once
// Scriptable stand-ins for the data-layer interfaces, for the repositories' tests. Every call is
// written to one shared log; each operation answers its scripted error or a fixed result. With
// `finishLater`, an operation answers from another thread after a pause and logs when it has
// returned, so a caller that does not wait for it shows in the log.
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/coroutines/suspend_cancellable.h"
#include "corvanta/core/coroutines/task.h"
#include "corvanta/data/auth/datasource/auth_data_source.h"
#include "corvanta/data/user/datasource/user_data_source.h"
#include "corvanta/models/remote/user/remote_type.h"

namespace corvanta::testing {

class CallLog {
 public:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  // Returns a copy taken under the lock, so a test can read it while detached threads are still
  // adding entries.
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

// Every field is fixed except the e-mail, so two calls with the same e-mail give equal responses.
inline UserResponse sampleResponse(const std::string& email = "ada@example.com") {
  return UserResponse(PostUrl(Fields("AKIA", "pictures/ada.png", "policy", "signature"), "https://upload.test/"),
                      "https://read.test/ada.png",
                      User(email, true, 7, "Ada", "stored.png", std::string("push-1"), RemoteType::PREMIUM));
}

// Answers `value` or fails with the operation's scripted error, at once or from another thread.
class Scripted {
 public:
  explicit Scripted(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}

  // A later call for the same name replaces the error; nothing here removes it, so it applies to
  // every following call of that operation.
  void failWith(const std::string& operation, std::exception_ptr error) { errors_[operation] = std::move(error); }
  bool finishLater = false;

 protected:
  template <class T>
  Task<T> answer(std::string operation, T value) {
    log_->add(operation);
    co_await finish(operation);
    co_return value;
  }
  Task<void> answer(std::string operation) {
    log_->add(operation);
    co_await finish(operation);
  }

 private:
  Task<void> finish(std::string operation) {
    std::exception_ptr error;
    if (auto it = errors_.find(operation); it != errors_.end()) error = it->second;
    if (finishLater) {
      // Copies of the log pointer, the name and the error go into the thread, and no this pointer
      // does, so the thread stays valid even if this object is destroyed before it wakes.
      auto log = log_;
      auto later = [log, operation, error](Completion<void> done) {
        std::thread([log, operation, error, done] {
          std::this_thread::sleep_for(std::chrono::milliseconds(30));
          log->add(operation + " returned");
          if (error) {
            done.fail(error);
          } else {
            done.resume();
          }
        }).detach();
      };
      auto wait = suspendCancellable<void>(later);  // named: see task.h on g++ 12
      co_await wait;
    } else if (error) {
      std::rethrow_exception(error);
    }
  }

  std::shared_ptr<CallLog> log_;
  std::map<std::string, std::exception_ptr> errors_;
};

class FakeUserDataSource final : public UserDataSource, public Scripted {
 public:
  using Scripted::Scripted;
  UserResponse getUserAnswer = sampleResponse("read@example.com");
  UserResponse registerUserAnswer = sampleResponse("registered@example.com");
  UserResponse updateUserAnswer = sampleResponse("updated@example.com");
  std::optional<User> updatedWith;

  Task<UserResponse> getUser() override { return answer("userDataSource.getUser", getUserAnswer); }
  Task<UserResponse> registerUser() override { return answer("userDataSource.registerUser", registerUserAnswer); }
  Task<UserResponse> updateUser(User user) override {
    // Stored before answer runs, so a test can see the argument even when the call is scripted to
    // fail.
    updatedWith = std::move(user);
    return answer("userDataSource.updateUser", updateUserAnswer);
  }
};

class FakeAuthDataSource final : public AuthDataSource, public Scripted {
 public:
  using Scripted::Scripted;
  bool emailVerified = true;
  std::vector<std::string> arguments;
  // The token stream that token() hands out.
  Flow<std::string> tokens = flowOf<std::string>({"token-1", "token-2"});

  Task<void> facebookLogin(std::optional<AnyValue> context) override {
    // Only whether a context was given is recorded, not its content.
    arguments.push_back(context ? "context" : "no context");
    return answer("authDataSource.facebookLogin");
  }
  Task<void> forgotPassword(std::string email) override {
    arguments.push_back(email);
    return answer("authDataSource.forgotPassword");
  }
  Task<void> googleLogin(std::string idToken) override {
    arguments.push_back(idToken);
    return answer("authDataSource.googleLogin");
  }
  Task<bool> isEmailVerified() override { return answer("authDataSource.isEmailVerified", emailVerified); }
  Task<void> loginAnonymous() override { return answer("authDataSource.loginAnonymous"); }
  Task<void> loginWithCredentials(std::string email, std::string password) override {
    arguments.push_back(email + "/" + password);
    return answer("authDataSource.loginWithCredentials");
  }
  Task<void> registerUserCredentials(std::string email, std::string password) override {
    arguments.push_back(email + "/" + password);
    return answer("authDataSource.registerUserCredentials");
  }
  Task<void> sendEmailVerification() override { return answer("authDataSource.sendEmailVerification"); }
  Flow<std::string> token() override {
    // Logged to tokenCalls, not the shared log, and neither a scripted error nor finishLater
    // applies to the stream.
    tokenCalls.add("authDataSource.token");
    return tokens;
  }
  CallLog tokenCalls;
};

}  // namespace corvanta::testing

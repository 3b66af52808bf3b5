/*
 * Stands in for FirebaseAuth in tests: each operation appends a text entry to a call log, fails if
 * the test armed a failure for that call's name, and otherwise answers from fields the test sets.
 * The sign-in style operations all go through signInCall, which installs a new User as current.
 * That User's own operations reach back into the fake for the verified flag, the token and the
 * log. Coroutines are handed a shared_ptr obtained by shared_from_this, so the fake must already
 * be owned by a shared_ptr before any operation is called.
 */
#pragma once
// A FirebaseAuth that answers from memory and records every call in order, failing a chosen call
// with a service error on request.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corvanta/platform/firebase/auth_service_error.h"
#include "corvanta/platform/firebase/firebase_auth.h"

namespace corvanta::testing {

class FakeFirebaseAuth final : public FirebaseAuth, public std::enable_shared_from_this<FakeFirebaseAuth> {
 public:
  // The call named here fails with this code ("signIn", "sendEmailVerification", "getIdToken", ...).
  void failCall(const std::string& call, int code) { failures_[call] = code; }
  // The token every user hands out; absent makes getIdToken answer nothing.
  void setToken(std::optional<std::string> token) { token_ = std::move(token); }
  void setEmailVerified(bool verified) { verified_ = verified; }
  // Drops the current user; the User object goes away once no other holder keeps it.
  void signOut() { current_.reset(); }

  std::vector<std::string> calls() const {
    // Only calls_ is guarded, so the log can be read while coroutines on other threads record into
    // it.
    std::lock_guard lock(mutex_);
    // Returns a copy, so later recording does not change what the caller holds.
    return calls_;
  }

  std::shared_ptr<FirebaseUser> currentUser() const override {
    // Even looking at the current user is logged, which lets tests count how often it happened.
    record("currentUser");
    return current_;
  }
  Task<std::shared_ptr<FirebaseUser>> createUser(std::string email, std::string password) override {
    // The log entry carries the arguments, but the failure lookup uses the bare name, so one
    // failCall("createUser", ...) covers any arguments.
    return signInCall(shared_from_this(), "createUser(" + email + "," + password + ")", "createUser");
  }
  Task<std::shared_ptr<FirebaseUser>> signIn(std::string email, std::string password) override {
    return signInCall(shared_from_this(), "signIn(" + email + "," + password + ")", "signIn");
  }
  Task<std::shared_ptr<FirebaseUser>> signInAnonymously() override {
    return signInCall(shared_from_this(), "signInAnonymously", "signInAnonymously");
  }
  Task<std::shared_ptr<FirebaseUser>> signInWithCredential(FirebaseCredential credential) override {
    return signInCall(shared_from_this(), "signInWithCredential(" + credential.providerId + ")", "signInWithCredential");
  }
  Task<void> sendPasswordReset(std::string email) override {
    return voidCall(shared_from_this(), "sendPasswordReset(" + email + ")", "sendPasswordReset");
  }

 private:
  class User final : public FirebaseUser {
   public:
    // The test keeps the fake alive; a shared owner here would make a cycle with current_.
    explicit User(FakeFirebaseAuth* auth) : auth_(auth) {}
    std::string uid() const override { return "uid"; }
    std::optional<std::string> email() const override { return "a@b.c"; }
    // Reads the fake's flag live rather than a copy taken at sign-in.
    bool isEmailVerified() const override {
      auth_->record("isEmailVerified");
      return auth_->verified_;
    }
    Task<std::optional<std::string>> getIdToken(bool forceRefresh) override {
      // shared_from_this at call time keeps the fake alive until the returned task finishes.
      return tokenCall(auth_->shared_from_this(), forceRefresh);
    }
    Task<void> sendEmailVerification() override {
      return voidCall(auth_->shared_from_this(), "sendEmailVerification", "sendEmailVerification");
    }

   private:
    FakeFirebaseAuth* auth_;
  };

  void record(std::string call) const {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  void failIfAsked(const std::string& name) const {
    if (auto found = failures_.find(name); found != failures_.end()) {
      // The armed entry is never removed, so every later call of that name fails the same way.
      throw authServiceError(found->second, "FAILED " + name);
    }
  }

  // Static, with self taken by value: the coroutine frame holds its own shared_ptr, whereas a
  // member coroutine would hold only a bare this.
  static Task<std::shared_ptr<FirebaseUser>> signInCall(std::shared_ptr<FakeFirebaseAuth> self, std::string call,
                                                        std::string name) {
    // Recording comes before the failure check, so a failed call still appears in the log; failing
    // before the assignment leaves the previous current user in place.
    self->record(std::move(call));
    self->failIfAsked(name);
    self->current_ = std::make_shared<User>(self.get());
    co_return self->current_;
  }
  static Task<void> voidCall(std::shared_ptr<FakeFirebaseAuth> self, std::string call, std::string name) {
    self->record(std::move(call));
    self->failIfAsked(name);
    co_return;
  }
  static Task<std::optional<std::string>> tokenCall(std::shared_ptr<FakeFirebaseAuth> self, bool forceRefresh) {
    // The entry records whether a refresh was forced, while both variants share the single failure
    // name "getIdToken".
    self->record(forceRefresh ? "getIdToken(forced)" : "getIdToken(cached)");
    self->failIfAsked("getIdToken");
    // An absent token is passed on as nullopt rather than raised here.
    co_return self->token_;
  }

  // Mutable so the const members currentUser and isEmailVerified can still record.
  mutable std::mutex mutex_;
  mutable std::vector<std::string> calls_;
  std::map<std::string, int> failures_;
  // The value every test expects a sign-in to answer.
  std::optional<std::string> token_ = "id-token";
  bool verified_ = false;
  std::shared_ptr<FirebaseUser> current_;
};

}  // namespace corvanta::testing

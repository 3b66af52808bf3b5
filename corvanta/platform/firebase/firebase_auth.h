#pragma once
// Firebase Authentication as the library uses it: the signed-in user, and the sign-up, sign-in,
// token and e-mail calls. FirebaseAuth::shared() is the default application's object (settings
// from the environment, the process-wide HTTP transport, the signed-in user kept across launches
// in an owner-only file below the Application Support stand-in).
//
// Every call that waits holds no thread, and it resumes on the dispatcher of the task that awaits
// it (the transport's contract), never on a pool of its own: a caller blocked in runBlocking on an
// I/O worker gets its answer on that nested loop even when every I/O worker is blocked.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "corvanta/core/coroutines/task.h"
#include "corvanta/platform/firebase/firebase_credential.h"

namespace corvanta {

class FirebaseUser {
 public:
  virtual ~FirebaseUser() = default;
  virtual std::string uid() const = 0;
  virtual std::optional<std::string> email() const = 0;
  // As filled at the user's sign-in; never reloaded.
  virtual bool isEmailVerified() const = 0;
  // Not forced: the held token while it has more than five minutes left, else a refresh.
  // Forced: always a refresh. A refresh is one call to the token service, made by the first
  // caller; callers that ask while it is in flight wait for its answer instead of calling too.
  virtual Task<std::optional<std::string>> getIdToken(bool forceRefresh) = 0;
  virtual Task<void> sendEmailVerification() = 0;
};

class FirebaseAuth {
 public:
  virtual ~FirebaseAuth() = default;
  // The default application's authentication object; built on first use, never closed.
  static std::shared_ptr<FirebaseAuth> shared();

  // The user of the last successful sign-up or sign-in, of this launch or a kept earlier one;
  // null when there is none.
  virtual std::shared_ptr<FirebaseUser> currentUser() const = 0;
  virtual Task<std::shared_ptr<FirebaseUser>> createUser(std::string email, std::string password) = 0;
  virtual Task<std::shared_ptr<FirebaseUser>> signIn(std::string email, std::string password) = 0;
  virtual Task<std::shared_ptr<FirebaseUser>> signInAnonymously() = 0;
  virtual Task<std::shared_ptr<FirebaseUser>> signInWithCredential(FirebaseCredential credential) = 0;
  virtual Task<void> sendPasswordReset(std::string email) = 0;

  // Runs `write`, a durable write that goes with the current user's sign-in (its ID token saved
  // in the settings), ordered with the writes of the kept session by every process sharing it:
  // unless the kept session names another user, as after a later sign-in by another process,
  // which then wins both. True when `write` ran. By default it just runs.
  virtual Task<bool> whileCurrentUserKept(std::function<Task<void>()> write);
};

}  // namespace corvanta

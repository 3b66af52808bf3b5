#pragma once
// FirebaseAuth over the service's REST interface (Identity Toolkit and Secure Token), sent through
// the library's HTTP transport. Each sign-up and sign-in is followed by an account look-up that
// fills the user's e-mail and e-mail-verified flag. Errors are AuthServiceError of the Auth error
// domain: the service's message decides the code; no answer at all is the network error. The
// current user may be kept across launches (see the constructor).
// Passwords and tokens only ever travel in request bodies; nothing here writes a log.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "corvanta/data/core/network/http_transport.h"
#include "corvanta/platform/firebase/firebase_auth.h"
#include "corvanta/platform/firebase/firebase_auth_settings.h"
#include "corvanta/platform/firebase/session_file.h"

namespace corvanta {

class RestFirebaseAuth final : public FirebaseAuth {
 public:
  // An answer with a longer token is refused as the internal error and nothing of it is kept.
  static constexpr std::size_t kMaxTokenBytes = kMaxAuthTokenBytes;

  // With a `sessionDirectory`, the current user is kept in a SessionFile there: read when it is
  // first asked for, replaced at every sign-in, and at every token refresh of the current user
  // while the file still names that user (another process's later sign-in, or a sign-out by
  // deleting the file, is not undone). Without one, the current user lives in memory only.
  RestFirebaseAuth(FirebaseAuthSettings settings, std::shared_ptr<HttpTransport> transport,
                   std::optional<std::string> sessionDirectory = std::nullopt);
  // Lets go of the current user, which holds the client's state in turn.
  ~RestFirebaseAuth() override;
  RestFirebaseAuth(const RestFirebaseAuth&) = delete;
  RestFirebaseAuth& operator=(const RestFirebaseAuth&) = delete;

  std::shared_ptr<FirebaseUser> currentUser() const override;
  Task<std::shared_ptr<FirebaseUser>> createUser(std::string email, std::string password) override;
  Task<std::shared_ptr<FirebaseUser>> signIn(std::string email, std::string password) override;
  Task<std::shared_ptr<FirebaseUser>> signInAnonymously() override;
  Task<std::shared_ptr<FirebaseUser>> signInWithCredential(FirebaseCredential credential) override;
  Task<void> sendPasswordReset(std::string email) override;
  // Under the kept session's lock, and only while the file names no other user than the current
  // one; without a kept session it just runs.
  Task<bool> whileCurrentUserKept(std::function<Task<void>()> write) override;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace corvanta

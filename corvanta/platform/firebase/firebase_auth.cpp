#include "corvanta/platform/firebase/firebase_auth.h"

#include "corvanta/core/no_destroy.h"
#include "corvanta/platform/firebase/rest_firebase_auth.h"

namespace corvanta {

std::shared_ptr<FirebaseAuth> FirebaseAuth::shared() {
  // Never destroyed: a sign-in or a token refresh may still be running while the process exits.
  static const NoDestroy<std::shared_ptr<FirebaseAuth>> auth(std::make_shared<RestFirebaseAuth>(
      FirebaseAuthSettings::fromEnvironment(), HttpTransport::shared(), SessionFile::standardDirectory()));
  return *auth;
}

Task<bool> FirebaseAuth::whileCurrentUserKept(std::function<Task<void>()> write) {
  Task<void> writing = write();
  co_await std::move(writing);
  co_return true;
}

}  // namespace corvanta

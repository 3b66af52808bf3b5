#pragma once
// Turns a Google ID token into a Firebase credential. Not implemented on this platform: it raises
// NotImplementedError, so Google sign-in fails before Firebase is called.
#include <string>

#include "corvanta/core/coroutines/task.h"
#include "corvanta/data/auth/remote/auth_credential.h"

namespace corvanta {

class GoogleSdk final {
 public:
  Task<AuthCredential> process(std::string googleIdToken);
};

}  // namespace corvanta

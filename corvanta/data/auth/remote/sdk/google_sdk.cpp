/*
 * A Google ID-token sign-in placeholder: process throws NotImplementedError.
 */
#include "corvanta/data/auth/remote/sdk/google_sdk.h"

#include "corvanta/core/error/throwable.h"

namespace corvanta {
namespace {

// The unreachable co_return makes this a coroutine, so the throw passes to the Task's promise
// rather than out of process.
Task<AuthCredential> notImplementedProcess(std::string) {
  throw NotImplementedError();
  co_return AuthCredential(FirebaseCredential{});
}

}  // namespace

Task<AuthCredential> GoogleSdk::process(std::string googleIdToken) { return notImplementedProcess(std::move(googleIdToken)); }

}  // namespace corvanta

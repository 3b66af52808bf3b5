/*
 * A Facebook sign-in placeholder whose two members both throw NotImplementedError.
 */
#include "corvanta/data/auth/remote/sdk/facebook_sdk.h"

#include "corvanta/core/error/throwable.h"

namespace corvanta {
namespace {

// The unreachable co_return makes this a coroutine, so the throw goes to the Task's promise
// instead of out of login.
Task<AuthCredential> notImplementedLogin(std::optional<AnyValue>) {
  throw NotImplementedError();
  co_return AuthCredential(FirebaseCredential{});
}

}  // namespace

Task<AuthCredential> FacebookSdk::login(std::optional<AnyValue> context) { return notImplementedLogin(std::move(context)); }

// This is not a coroutine, so it throws at the call itself.
Flow<AuthCredential> FacebookSdk::authCredential() const { throw NotImplementedError(); }

}  // namespace corvanta

#pragma once
// Turns a Facebook sign-in context into a Firebase credential. Not implemented on this platform:
// every member raises NotImplementedError, so Facebook sign-in fails before Firebase is called.
#include <optional>

#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/coroutines/task.h"
#include "corvanta/core/model/any_value.h"
#include "corvanta/data/auth/remote/auth_credential.h"

namespace corvanta {

class FacebookSdk final {
 public:
  Task<AuthCredential> login(std::optional<AnyValue> context);
  // Raises NotImplementedError when read.
  Flow<AuthCredential> authCredential() const;
};

}  // namespace corvanta

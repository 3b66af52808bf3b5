#pragma once
// Signs in with Facebook; `context` is whatever the host's sign-in screen needs.
// Sign-ins run one at a time (auth_use_case.h): while an earlier one is still running, this one
// waits for it; cancel the earlier stream to go on at once.
#include <memory>
#include <optional>

#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/model/any_value.h"
#include "corvanta/core/model/result_state.h"
#include "corvanta/domain/auth/auth_use_case.h"
#include "corvanta/models/remote/user/user_response.h"

namespace corvanta {

class FacebookLoginUseCase final : public AuthUseCase {
 public:
  FacebookLoginUseCase(std::shared_ptr<AuthRepository> authRepository,
                       std::shared_ptr<Dispatcher> dispatcher);

  // A cold stream: nothing runs until it is collected, and every collection runs anew.
  Flow<ResultState<UserResponse>> invoke(std::optional<AnyValue> context) const;
};

}  // namespace corvanta

#pragma once
// Signs in anonymously; no profile is read.
// Sign-ins run one at a time (auth_use_case.h): while an earlier one is still running, this one
// waits for it; cancel the earlier stream to go on at once.
#include <memory>

#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/model/result_state.h"
#include "corvanta/core/model/value.h"
#include "corvanta/domain/auth/auth_use_case.h"

namespace corvanta {

class LoginAnonymousUseCase final : public AuthUseCase {
 public:
  LoginAnonymousUseCase(std::shared_ptr<AuthRepository> authRepository,
                        std::shared_ptr<Dispatcher> dispatcher);

  // A cold stream: nothing runs until it is collected, and every collection runs anew.
  Flow<ResultState<Unit>> invoke() const;
};

}  // namespace corvanta

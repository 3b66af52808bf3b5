#pragma once
// Sends the verification mail to the signed-in user.
#include <memory>

#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/model/result_state.h"
#include "corvanta/core/model/value.h"
#include "corvanta/domain/auth/auth_use_case.h"

namespace corvanta {

class SendEmailVerificationUseCase final : public AuthUseCase {
 public:
  SendEmailVerificationUseCase(std::shared_ptr<AuthRepository> authRepository,
                               std::shared_ptr<Dispatcher> dispatcher);

  // A cold stream: nothing runs until it is collected, and every collection runs anew.
  Flow<ResultState<Unit>> invoke() const;
};

}  // namespace corvanta

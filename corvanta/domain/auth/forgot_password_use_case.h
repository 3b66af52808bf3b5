#pragma once
// Sends the password-reset mail.
#include <memory>
#include <string>

#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/model/result_state.h"
#include "corvanta/core/model/value.h"
#include "corvanta/domain/auth/auth_use_case.h"

namespace corvanta {

class ForgotPasswordUseCase final : public AuthUseCase {
 public:
  ForgotPasswordUseCase(std::shared_ptr<AuthRepository> authRepository,
                        std::shared_ptr<Dispatcher> dispatcher);

  // A cold stream: nothing runs until it is collected, and every collection runs anew.
  Flow<ResultState<Unit>> invoke(std::string email) const;
};

}  // namespace corvanta

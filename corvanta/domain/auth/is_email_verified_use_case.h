#pragma once
// Whether the signed-in user has verified their e-mail address.
#include <memory>

#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/model/result_state.h"
#include "corvanta/domain/auth/auth_use_case.h"

namespace corvanta {

class IsEmailVerifiedUseCase final : public AuthUseCase {
 public:
  IsEmailVerifiedUseCase(std::shared_ptr<AuthRepository> authRepository,
                         std::shared_ptr<Dispatcher> dispatcher);

  // A cold stream: nothing runs until it is collected, and every collection runs anew.
  Flow<ResultState<bool>> invoke() const;
};

}  // namespace corvanta

#pragma once
// The ID tokens of the signed-in user, one item per token, for as long as the host collects.
#include <memory>
#include <string>

#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/model/result_state.h"
#include "corvanta/domain/auth/auth_use_case.h"

namespace corvanta {

class TokenUseCase final : public AuthUseCase {
 public:
  TokenUseCase(std::shared_ptr<AuthRepository> authRepository, std::shared_ptr<Dispatcher> dispatcher);

  // A cold stream: nothing runs until it is collected, and every collection runs anew.
  Flow<ResultState<std::string>> invoke() const;
};

}  // namespace corvanta

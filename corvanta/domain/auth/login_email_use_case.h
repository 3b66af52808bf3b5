#pragma once
// Signs in with e-mail and password and answers the profile (absent when the repository
// answers none).
// Sign-ins run one at a time (auth_use_case.h): while an earlier one is still running, this one
// waits for it; cancel the earlier stream to go on at once.
#include <memory>
#include <optional>
#include <string>

#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/model/result_state.h"
#include "corvanta/domain/auth/auth_use_case.h"
#include "corvanta/models/remote/user/user_response.h"

namespace corvanta {

class LoginEmailUseCase final : public AuthUseCase {
 public:
  LoginEmailUseCase(std::shared_ptr<AuthRepository> authRepository, std::shared_ptr<Dispatcher> dispatcher);

  // A cold stream: nothing runs until it is collected, and every collection runs anew.
  Flow<ResultState<std::optional<UserResponse>>> invoke(std::string email, std::string password) const;
};

}  // namespace corvanta

#pragma once
// Reads the profile with its e-mail-verified flag. When the backend cannot be reached, the
// cached profile answers, but only to the account it belongs to.
#include <memory>

#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/model/result_state.h"
#include "corvanta/domain/user/user_use_case.h"
#include "corvanta/models/ui/user/user_ui.h"

namespace corvanta {

class UserInfoUseCase final : public UserUseCase {
 public:
  UserInfoUseCase(std::shared_ptr<UserRepository> userRepository, std::shared_ptr<Dispatcher> dispatcher);

  // A cold stream: nothing runs until it is collected, and every collection runs anew.
  Flow<ResultState<UserUi>> invoke() const;
};

}  // namespace corvanta

#pragma once
// Updates the profile from its display record; the mapping to the wire record runs inside
// the stream, so a mapping error is a failure item too.
#include <memory>

#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/model/result_state.h"
#include "corvanta/domain/user/user_use_case.h"
#include "corvanta/models/ui/user/user_ui.h"

namespace corvanta {

class UserInfoUpdateUseCase final : public UserUseCase {
 public:
  UserInfoUpdateUseCase(std::shared_ptr<UserRepository> userRepository,
                        std::shared_ptr<Dispatcher> dispatcher);

  // A cold stream: nothing runs until it is collected, and every collection runs anew.
  Flow<ResultState<UserUi>> invoke(UserUi userUi) const;
};

}  // namespace corvanta

/*
 * Updates the profile: the display record is mapped by toUserRemote and sent to
 * UserRepository::updateUser, and the answered UserUi arrives as one ResultState item.
 */
#include "corvanta/domain/user/user_info_update_use_case.h"

#include <utility>

#include "corvanta/domain/result_stream.h"
#include "corvanta/models/mappers/user_mappers.h"

namespace corvanta {

UserInfoUpdateUseCase::UserInfoUpdateUseCase(std::shared_ptr<UserRepository> userRepository,
                                             std::shared_ptr<Dispatcher> dispatcher)
    : UserUseCase(std::move(userRepository), std::move(dispatcher)) {}

Flow<ResultState<UserUi>> UserInfoUpdateUseCase::invoke(UserUi userUi) const {
  auto operation = [repository = userRepository(), userUi = std::move(userUi)]() {
    // The mapping runs inside the operation, so it is repeated at each collection and any error it
    // throws becomes a failure item.
    return repository->updateUser(toUserRemote(userUi));
  };
  return singleResultStream(std::move(operation), dispatcher());
}

}  // namespace corvanta

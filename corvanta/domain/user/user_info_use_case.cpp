/*
 * Reads the profile through UserRepository::getUser and answers it as one UserUi success item or
 * one failure item, fetched again at every collection.
 */
#include "corvanta/domain/user/user_info_use_case.h"

#include <utility>

#include "corvanta/domain/result_stream.h"

namespace corvanta {

UserInfoUseCase::UserInfoUseCase(std::shared_ptr<UserRepository> userRepository,
                                 std::shared_ptr<Dispatcher> dispatcher)
    : UserUseCase(std::move(userRepository), std::move(dispatcher)) {}

Flow<ResultState<UserUi>> UserInfoUseCase::invoke() const {
  auto operation = [repository = userRepository()]() { return repository->getUser(); };
  return singleResultStream(std::move(operation), dispatcher());
}

}  // namespace corvanta

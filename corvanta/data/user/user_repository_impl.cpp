/*
 * Each profile call first awaits the user data source, then the auth data source's verified flag,
 * and maps both with toUserUi. An exception from either await ends the task without a result.
 */
#include "corvanta/data/user/user_repository_impl.h"

#include <coroutine>
#include <utility>

#include "corvanta/core/error/throwable.h"
#include "corvanta/models/mappers/user_mappers.h"

namespace corvanta {

UserRepositoryImpl::UserRepositoryImpl(std::shared_ptr<UserDataSource> userDataSource,
                                       std::shared_ptr<AuthDataSource> authDataSource)
    : userDataSource_(std::move(userDataSource)), authDataSource_(std::move(authDataSource)) {}

Task<UserUi> UserRepositoryImpl::getUser() {
  UserResponse response = co_await userDataSource_->getUser();
  const bool verified = co_await authDataSource_->isEmailVerified();
  co_return toUserUi(response, verified);
}

Task<UserUi> UserRepositoryImpl::updateUser(User user) {
  // The user is moved into the data-source call and is not used afterwards.
  UserResponse response = co_await userDataSource_->updateUser(std::move(user));
  const bool verified = co_await authDataSource_->isEmailVerified();
  co_return toUserUi(response, verified);
}

Task<UserUi> UserRepositoryImpl::updateUserPhoto() {
  co_await std::suspend_never{};  // a coroutine, so the error is raised when awaited
  throw NotImplementedError();
}

}  // namespace corvanta

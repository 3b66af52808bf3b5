/*
 * Passes an ID token to AuthRepository::googleLogin and delivers the answered UserResponse as one
 * ResultState item on the use case's dispatcher.
 */
#include "corvanta/domain/auth/google_login_use_case.h"

#include <utility>

#include "corvanta/core/error/throwable.h"
#include "corvanta/domain/result_stream.h"

namespace corvanta {

GoogleLoginUseCase::GoogleLoginUseCase(std::shared_ptr<AuthRepository> authRepository,
                                       std::shared_ptr<Dispatcher> dispatcher)
    : AuthUseCase(std::move(authRepository), std::move(dispatcher)) {}

Flow<ResultState<UserResponse>> GoogleLoginUseCase::invoke(std::optional<std::string> idToken) const {
  auto operation = [repository = authRepository(), idToken = std::move(idToken)]() {
    // A missing token is checked inside the operation, not in invoke, so it reaches the collector
    // as a failure item rather than as an exception thrown from invoke.
    if (!idToken) throw IllegalArgumentException();
    return repository->googleLogin(*idToken);
  };
  return singleResultStream(std::move(operation), dispatcher());
}

}  // namespace corvanta

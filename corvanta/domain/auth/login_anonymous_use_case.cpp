/*
 * Wraps AuthRepository::loginAnonymous as a one-item ResultState stream on the use case's
 * dispatcher, with Unit as its success value.
 */
#include "corvanta/domain/auth/login_anonymous_use_case.h"

#include <utility>

#include "corvanta/domain/result_stream.h"

namespace corvanta {

LoginAnonymousUseCase::LoginAnonymousUseCase(std::shared_ptr<AuthRepository> authRepository,
                                             std::shared_ptr<Dispatcher> dispatcher)
    : AuthUseCase(std::move(authRepository), std::move(dispatcher)) {}

Flow<ResultState<Unit>> LoginAnonymousUseCase::invoke() const {
  // Each collection calls loginAnonymous again, and nothing is shared between collections.
  auto operation = [repository = authRepository()]() { return repository->loginAnonymous(); };
  return singleResultStream(std::move(operation), dispatcher());
}

}  // namespace corvanta

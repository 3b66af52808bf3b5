/*
 * Wraps the repository's Facebook sign-in in a stream with a single result, run on the use case's
 * dispatcher.
 */
#include "corvanta/domain/auth/facebook_login_use_case.h"

#include <utility>

#include "corvanta/domain/result_stream.h"

namespace corvanta {

FacebookLoginUseCase::FacebookLoginUseCase(std::shared_ptr<AuthRepository> authRepository,
                                           std::shared_ptr<Dispatcher> dispatcher)
    : AuthUseCase(std::move(authRepository), std::move(dispatcher)) {}

Flow<ResultState<UserResponse>> FacebookLoginUseCase::invoke(std::optional<AnyValue> context) const {
  // The repository pointer is copied and the context moved into the lambda, so the stream keeps
  // both even after this use case is gone and reuses the same context on every collection.
  auto operation = [repository = authRepository(), context = std::move(context)]() {
    return repository->facebookLogin(context);
  };
  return singleResultStream(std::move(operation), dispatcher());
}

}  // namespace corvanta

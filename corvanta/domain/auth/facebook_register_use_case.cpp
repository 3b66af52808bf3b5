/*
 * Wraps the repository's Facebook registration in a stream with a single result, run on this use
 * case's dispatcher.
 */
#include "corvanta/domain/auth/facebook_register_use_case.h"

#include <utility>

#include "corvanta/domain/result_stream.h"

namespace corvanta {

FacebookRegisterUseCase::FacebookRegisterUseCase(std::shared_ptr<AuthRepository> authRepository,
                                                 std::shared_ptr<Dispatcher> dispatcher)
    : AuthUseCase(std::move(authRepository), std::move(dispatcher)) {}

Flow<ResultState<UserResponse>> FacebookRegisterUseCase::invoke(std::optional<AnyValue> context) const {
  // The lambda owns a copy of the repository pointer and the moved context, so each collection of
  // the stream calls facebookRegister with that same context.
  auto operation = [repository = authRepository(), context = std::move(context)]() {
    return repository->facebookRegister(context);
  };
  return singleResultStream(std::move(operation), dispatcher());
}

}  // namespace corvanta

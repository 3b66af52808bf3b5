/*
 * Streams the repository's tokens: continuingResultStream turns each value from
 * AuthRepository::token into a success item until that source ends or fails.
 */
#include "corvanta/domain/auth/token_use_case.h"

#include <utility>

#include "corvanta/domain/result_stream.h"

namespace corvanta {

TokenUseCase::TokenUseCase(std::shared_ptr<AuthRepository> authRepository,
                           std::shared_ptr<Dispatcher> dispatcher)
    : AuthUseCase(std::move(authRepository), std::move(dispatcher)) {}

Flow<ResultState<std::string>> TokenUseCase::invoke() const {
  auto operation = [repository = authRepository()]() { return repository->token(); };
  // The value type is given explicitly because continuingResultStream cannot deduce it from its
  // arguments.
  return continuingResultStream<std::string>(std::move(operation), dispatcher());
}

}  // namespace corvanta

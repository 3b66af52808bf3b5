/*
 * Asks AuthRepository whether the signed-in user's e-mail is verified and delivers the bool as one
 * ResultState item, computed again at each collection.
 */
#include "corvanta/domain/auth/is_email_verified_use_case.h"

#include <utility>

#include "corvanta/domain/result_stream.h"

namespace corvanta {

IsEmailVerifiedUseCase::IsEmailVerifiedUseCase(std::shared_ptr<AuthRepository> authRepository,
                                               std::shared_ptr<Dispatcher> dispatcher)
    : AuthUseCase(std::move(authRepository), std::move(dispatcher)) {}

Flow<ResultState<bool>> IsEmailVerifiedUseCase::invoke() const {
  // Only the repository pointer is captured, so the stream does not need this use case to stay
  // alive.
  auto operation = [repository = authRepository()]() { return repository->isEmailVerified(); };
  return singleResultStream(std::move(operation), dispatcher());
}

}  // namespace corvanta

/*
 * Turns the repository's password-reset request into a one-item ResultState stream on the use
 * case's dispatcher, so errors arrive as a failure item.
 */
#include "corvanta/domain/auth/forgot_password_use_case.h"

#include <utility>

#include "corvanta/domain/result_stream.h"

namespace corvanta {

ForgotPasswordUseCase::ForgotPasswordUseCase(std::shared_ptr<AuthRepository> authRepository,
                                             std::shared_ptr<Dispatcher> dispatcher)
    : AuthUseCase(std::move(authRepository), std::move(dispatcher)) {}

Flow<ResultState<Unit>> ForgotPasswordUseCase::invoke(std::string email) const {
  // The repository pointer and the moved e-mail are captured, so the stream keeps them alive and
  // each collection sends the request again.
  auto operation = [repository = authRepository(), email = std::move(email)]() {
    return repository->forgotPassword(email);
  };
  return singleResultStream(std::move(operation), dispatcher());
}

}  // namespace corvanta

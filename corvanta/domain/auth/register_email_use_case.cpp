/*
 * Registers an account through AuthRepository::registerUserCredentials and gives either its
 * UserResponse as one success item or the raised error as one failure item.
 */
#include "corvanta/domain/auth/register_email_use_case.h"

#include <utility>

#include "corvanta/domain/result_stream.h"

namespace corvanta {

RegisterEmailUseCase::RegisterEmailUseCase(std::shared_ptr<AuthRepository> authRepository,
                                           std::shared_ptr<Dispatcher> dispatcher)
    : AuthUseCase(std::move(authRepository), std::move(dispatcher)) {}

Flow<ResultState<UserResponse>> RegisterEmailUseCase::invoke(std::string email, std::string password) const {
  auto operation = [repository = authRepository(), email = std::move(email),
                    password = std::move(password)]() {
    return repository->registerUserCredentials(email, password);
  };
  // Collecting the stream twice registers twice, because the operation keeps no record of an
  // earlier run.
  return singleResultStream(std::move(operation), dispatcher());
}

}  // namespace corvanta

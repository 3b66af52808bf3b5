/*
 * Signs in through AuthRepository::loginWithCredentials and delivers its optional profile as one
 * ResultState item on the use case's dispatcher.
 */
#include "corvanta/domain/auth/login_email_use_case.h"

#include <utility>

#include "corvanta/domain/result_stream.h"

namespace corvanta {

LoginEmailUseCase::LoginEmailUseCase(std::shared_ptr<AuthRepository> authRepository,
                                     std::shared_ptr<Dispatcher> dispatcher)
    : AuthUseCase(std::move(authRepository), std::move(dispatcher)) {}

Flow<ResultState<std::optional<UserResponse>>> LoginEmailUseCase::invoke(std::string email,
                                                                         std::string password) const {
  // Both strings are moved into the operation, which owns them for the stream's life, and every
  // collection passes those same values to the repository.
  auto operation = [repository = authRepository(), email = std::move(email),
                    password = std::move(password)]() {
    return repository->loginWithCredentials(email, password);
  };
  return singleResultStream(std::move(operation), dispatcher());
}

}  // namespace corvanta

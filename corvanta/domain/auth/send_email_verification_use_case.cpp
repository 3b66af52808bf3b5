/*
 * Asks AuthRepository to send the verification mail and reports completion on the use case's
 * dispatcher as one Unit success item or one failure item.
 */
#include "corvanta/domain/auth/send_email_verification_use_case.h"

#include <utility>

#include "corvanta/domain/result_stream.h"

namespace corvanta {

SendEmailVerificationUseCase::SendEmailVerificationUseCase(std::shared_ptr<AuthRepository> authRepository,
                                                           std::shared_ptr<Dispatcher> dispatcher)
    : AuthUseCase(std::move(authRepository), std::move(dispatcher)) {}

Flow<ResultState<Unit>> SendEmailVerificationUseCase::invoke() const {
  // The mail is sent at every collection, so a collector that collects again sends another mail.
  auto operation = [repository = authRepository()]() { return repository->sendEmailVerification(); };
  return singleResultStream(std::move(operation), dispatcher());
}

}  // namespace corvanta

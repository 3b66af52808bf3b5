#pragma once
// The host's way to the authentication use cases. Every property is a new look-up in the process-wide
// container, which builds the use case (and whatever it needs) at the first read and answers the
// same object afterwards; the factory keeps nothing. Before the start every read fails with
// ContainerNotStartedException.
#include <memory>

#include "corvanta/core/di/container_component.h"
#include "corvanta/core/no_destroy.h"
#include "corvanta/domain/auth/facebook_login_use_case.h"
#include "corvanta/domain/auth/facebook_register_use_case.h"
#include "corvanta/domain/auth/forgot_password_use_case.h"
#include "corvanta/domain/auth/google_login_use_case.h"
#include "corvanta/domain/auth/google_register_use_case.h"
#include "corvanta/domain/auth/is_email_verified_use_case.h"
#include "corvanta/domain/auth/login_anonymous_use_case.h"
#include "corvanta/domain/auth/login_email_use_case.h"
#include "corvanta/domain/auth/register_email_use_case.h"
#include "corvanta/domain/auth/send_email_verification_use_case.h"
#include "corvanta/domain/auth/token_use_case.h"

namespace corvanta {

class AuthUseCasesFactory final : public ContainerComponent {
 public:
  // The one factory object of the process.
  static AuthUseCasesFactory& shared() noexcept;

  std::shared_ptr<FacebookLoginUseCase> facebookLoginUseCase() const;
  std::shared_ptr<FacebookRegisterUseCase> facebookRegisterUseCase() const;
  std::shared_ptr<ForgotPasswordUseCase> forgotPasswordUseCase() const;
  std::shared_ptr<GoogleLoginUseCase> googleLoginUseCase() const;
  std::shared_ptr<GoogleRegisterUseCase> googleRegisterUseCase() const;
  std::shared_ptr<IsEmailVerifiedUseCase> isEmailVerifiedUseCase() const;
  std::shared_ptr<LoginAnonymousUseCase> loginAnonymousUseCase() const;
  std::shared_ptr<LoginEmailUseCase> loginEmailUseCase() const;
  std::shared_ptr<RegisterEmailUseCase> registerEmailUseCase() const;
  std::shared_ptr<SendEmailVerificationUseCase> sendEmailVerificationUseCase() const;
  std::shared_ptr<TokenUseCase> tokenUseCase() const;

 private:
  AuthUseCasesFactory() = default;
  friend class NoDestroy<AuthUseCasesFactory>;
};

}  // namespace corvanta

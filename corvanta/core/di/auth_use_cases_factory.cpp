/*
 * Gives the host one accessor per authentication use case. Each accessor resolves its type through
 * getContainer() at call time and returns what the container answers. Nothing is cached on the
 * factory, so a result always reflects the registry the container holds at that moment.
 */
#include "corvanta/core/di/auth_use_cases_factory.h"

namespace corvanta {

// Initialised on the first call; the constructor is private and reachable through the NoDestroy
// friend.
AuthUseCasesFactory& AuthUseCasesFactory::shared() noexcept {
  static NoDestroy<AuthUseCasesFactory> factory;  // used until the process has ended
  return *factory;
}

// Any failure of the look-up, such as ContainerNotStartedException before the start, reaches the
// caller unchanged.
std::shared_ptr<FacebookLoginUseCase> AuthUseCasesFactory::facebookLoginUseCase() const {
  return getContainer().get<FacebookLoginUseCase>();
}

std::shared_ptr<FacebookRegisterUseCase> AuthUseCasesFactory::facebookRegisterUseCase() const {
  return getContainer().get<FacebookRegisterUseCase>();
}

std::shared_ptr<ForgotPasswordUseCase> AuthUseCasesFactory::forgotPasswordUseCase() const {
  return getContainer().get<ForgotPasswordUseCase>();
}

std::shared_ptr<GoogleLoginUseCase> AuthUseCasesFactory::googleLoginUseCase() const {
  return getContainer().get<GoogleLoginUseCase>();
}

std::shared_ptr<GoogleRegisterUseCase> AuthUseCasesFactory::googleRegisterUseCase() const {
  return getContainer().get<GoogleRegisterUseCase>();
}

std::shared_ptr<IsEmailVerifiedUseCase> AuthUseCasesFactory::isEmailVerifiedUseCase() const {
  return getContainer().get<IsEmailVerifiedUseCase>();
}

std::shared_ptr<LoginAnonymousUseCase> AuthUseCasesFactory::loginAnonymousUseCase() const {
  return getContainer().get<LoginAnonymousUseCase>();
}

std::shared_ptr<LoginEmailUseCase> AuthUseCasesFactory::loginEmailUseCase() const {
  return getContainer().get<LoginEmailUseCase>();
}

std::shared_ptr<RegisterEmailUseCase> AuthUseCasesFactory::registerEmailUseCase() const {
  return getContainer().get<RegisterEmailUseCase>();
}

std::shared_ptr<SendEmailVerificationUseCase> AuthUseCasesFactory::sendEmailVerificationUseCase() const {
  return getContainer().get<SendEmailVerificationUseCase>();
}

std::shared_ptr<TokenUseCase> AuthUseCasesFactory::tokenUseCase() const {
  return getContainer().get<TokenUseCase>();
}

}  // namespace corvanta

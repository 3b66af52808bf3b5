/*
 * Gives the host the two profile use cases by looking each one up in the process-wide container on
 * every call.
 */
#include "corvanta/core/di/user_use_cases_factory.h"

namespace corvanta {

UserUseCasesFactory& UserUseCasesFactory::shared() noexcept {
  static NoDestroy<UserUseCasesFactory> factory;  // used until the process has ended
  return *factory;
}

std::shared_ptr<UserInfoUpdateUseCase> UserUseCasesFactory::userInfoUpdateUseCase() const {
  return getContainer().get<UserInfoUpdateUseCase>();
}

std::shared_ptr<UserInfoUseCase> UserUseCasesFactory::userInfoUseCase() const {
  return getContainer().get<UserInfoUseCase>();
}

}  // namespace corvanta

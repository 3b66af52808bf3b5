#pragma once
// The host's way to the profile use cases. Every property is a new look-up in the process-wide
// container, which builds the use case (and whatever it needs) at the first read and answers the
// same object afterwards; the factory keeps nothing. Before the start every read fails with
// ContainerNotStartedException.
#include <memory>

#include "corvanta/core/di/container_component.h"
#include "corvanta/core/no_destroy.h"
#include "corvanta/domain/user/user_info_update_use_case.h"
#include "corvanta/domain/user/user_info_use_case.h"

namespace corvanta {

class UserUseCasesFactory final : public ContainerComponent {
 public:
  // The one factory object of the process.
  static UserUseCasesFactory& shared() noexcept;

  std::shared_ptr<UserInfoUpdateUseCase> userInfoUpdateUseCase() const;
  std::shared_ptr<UserInfoUseCase> userInfoUseCase() const;

 private:
  UserUseCasesFactory() = default;
  friend class NoDestroy<UserUseCasesFactory>;
};

}  // namespace corvanta

#pragma once
// Base of the two profile use cases: each calls one operation of UserRepository.
#include <memory>
#include <utility>

#include "corvanta/data/user/user_repository.h"
#include "corvanta/domain/use_case_source.h"

namespace corvanta {

class UserUseCase : public UseCaseSource<UserRepository> {
 public:
  const std::shared_ptr<UserRepository>& userRepository() const noexcept { return source(); }

 protected:
  UserUseCase(std::shared_ptr<UserRepository> userRepository, std::shared_ptr<Dispatcher> dispatcher)
      : UseCaseSource(std::move(userRepository), std::move(dispatcher), "userRepository") {}
};

}  // namespace corvanta

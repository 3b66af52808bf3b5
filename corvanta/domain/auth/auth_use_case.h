#pragma once
// Base of the eleven authentication use cases: each calls one operation of AuthRepository.
#include <memory>
#include <utility>

#include "corvanta/data/auth/auth_repository.h"
#include "corvanta/domain/use_case_source.h"

namespace corvanta {

class AuthUseCase : public UseCaseSource<AuthRepository> {
 public:
  const std::shared_ptr<AuthRepository>& authRepository() const noexcept { return source(); }

 protected:
  AuthUseCase(std::shared_ptr<AuthRepository> authRepository, std::shared_ptr<Dispatcher> dispatcher)
      : UseCaseSource(std::move(authRepository), std::move(dispatcher), "authRepository") {}
};

}  // namespace corvanta

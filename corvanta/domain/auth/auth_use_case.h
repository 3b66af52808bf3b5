#pragma once
// Base of the eleven authentication use cases: each calls one operation of AuthRepository.
//
// Sign-ins one at a time. The seven that sign someone in (e-mail, anonymous, Facebook and Google
// sign-ins and sign-ups) run one after the other through the library's repository, each whole, in
// the order they were started: that is what keeps one account's profile step from going out with
// another's token. So one whose profile step waits on a backend that does not answer holds every
// later one until its request times out (60 s). A host that starts another sign-in meanwhile and
// does not want it to wait cancels the older stream: the next one then goes on at once.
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

#pragma once
// CVSDKAuthRepository across the boundary: the trait through which the authentication use cases
// take a host's repository and the library hands its own out.
#include "corvanta/data/auth/auth_repository.h"
#include "corvanta/host/classes.h"
#include "corvanta/host/convert.h"

CORVANTA_HOST_DECLARE_CLASS(CVSDKAuthRepository)

template <>
struct corvanta::host::HostShared<corvanta::AuthRepository> {
  static const CVSDKClass& cls() { return cls::CVSDKAuthRepository(); }
};

#pragma once
// The user data layer's protocols across the boundary: the traits through which other families
// hand out and take in its services (the profile use cases take a CVSDKUserRepository).
#include "corvanta/data/user/datasource/user_data_source.h"
#include "corvanta/data/user/local/user_dao.h"
#include "corvanta/data/user/remote/user_api.h"
#include "corvanta/data/user/user_repository.h"
#include "corvanta/host/classes.h"
#include "corvanta/host/convert.h"

CORVANTA_HOST_DECLARE_CLASS(CVSDKUserApi)
CORVANTA_HOST_DECLARE_CLASS(CVSDKUserDao)
CORVANTA_HOST_DECLARE_CLASS(CVSDKUserDataSource)
CORVANTA_HOST_DECLARE_CLASS(CVSDKUserRepository)

#define CORVANTA_USER_HOST_SHARED(Type, Class)                 \
  template <>                                                  \
  struct corvanta::host::HostShared<Type> {                    \
    static const CVSDKClass& cls() { return cls::Class(); }    \
  };

CORVANTA_USER_HOST_SHARED(corvanta::UserApi, CVSDKUserApi)
CORVANTA_USER_HOST_SHARED(corvanta::UserDao, CVSDKUserDao)
CORVANTA_USER_HOST_SHARED(corvanta::UserDataSource, CVSDKUserDataSource)
CORVANTA_USER_HOST_SHARED(corvanta::UserRepository, CVSDKUserRepository)
#undef CORVANTA_USER_HOST_SHARED

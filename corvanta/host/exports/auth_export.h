#pragma once
// The authentication family across the boundary: its classes and the traits through which other
// families convert its types (the container and the repositories take AuthApi and
// AuthDataSource, the host's own included).
#include "corvanta/data/auth/datasource/auth_data_source.h"
#include "corvanta/data/auth/remote/auth_api.h"
#include "corvanta/data/auth/remote/auth_credential.h"
#include "corvanta/data/auth/remote/sdk/facebook_sdk.h"
#include "corvanta/data/auth/remote/sdk/google_sdk.h"
#include "corvanta/host/classes.h"
#include "corvanta/host/convert.h"

CORVANTA_HOST_DECLARE_CLASS(CVSDKAuthApi)
CORVANTA_HOST_DECLARE_CLASS(CVSDKAuthCredential)
CORVANTA_HOST_DECLARE_CLASS(CVSDKFacebookSdk)
CORVANTA_HOST_DECLARE_CLASS(CVSDKGoogleSdk)
CORVANTA_HOST_DECLARE_CLASS(CVSDKAuthDataSource)

template <>
struct corvanta::host::HostValue<corvanta::AuthCredential> {
  static const CVSDKClass& cls() { return cls::CVSDKAuthCredential(); }
};

#define CORVANTA_AUTH_HOST_SHARED(Type, Class)              \
  template <>                                               \
  struct corvanta::host::HostShared<Type> {                 \
    static const CVSDKClass& cls() { return cls::Class(); } \
  };

CORVANTA_AUTH_HOST_SHARED(corvanta::AuthApi, CVSDKAuthApi)
CORVANTA_AUTH_HOST_SHARED(corvanta::FacebookSdk, CVSDKFacebookSdk)
CORVANTA_AUTH_HOST_SHARED(corvanta::GoogleSdk, CVSDKGoogleSdk)
CORVANTA_AUTH_HOST_SHARED(corvanta::AuthDataSource, CVSDKAuthDataSource)
#undef CORVANTA_AUTH_HOST_SHARED

#pragma once
// The use-case family across the boundary: one exported class per use case, and the dispatcher
// a host hands to a use case it builds itself.
#include "corvanta/core/coroutines/dispatcher.h"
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
#include "corvanta/domain/datastore/preferences_use_case.h"
#include "corvanta/domain/datastore/save_preferences_use_case.h"
#include "corvanta/domain/user/user_info_update_use_case.h"
#include "corvanta/domain/user/user_info_use_case.h"
#include "corvanta/host/convert.h"

#define CORVANTA_USE_CASE_HOST_SHARED(Type, Class)          \
  CORVANTA_HOST_DECLARE_CLASS(Class)                        \
  template <>                                               \
  struct corvanta::host::HostShared<corvanta::Type> {       \
    static const CVSDKClass& cls() { return cls::Class(); } \
  };

CORVANTA_USE_CASE_HOST_SHARED(Dispatcher, CVSDKDispatcher)
CORVANTA_USE_CASE_HOST_SHARED(FacebookLoginUseCase, CVSDKFacebookLoginUseCase)
CORVANTA_USE_CASE_HOST_SHARED(FacebookRegisterUseCase, CVSDKFacebookRegisterUseCase)
CORVANTA_USE_CASE_HOST_SHARED(ForgotPasswordUseCase, CVSDKForgotPasswordUseCase)
CORVANTA_USE_CASE_HOST_SHARED(GoogleLoginUseCase, CVSDKGoogleLoginUseCase)
CORVANTA_USE_CASE_HOST_SHARED(GoogleRegisterUseCase, CVSDKGoogleRegisterUseCase)
CORVANTA_USE_CASE_HOST_SHARED(IsEmailVerifiedUseCase, CVSDKIsEmailVerifiedUseCase)
CORVANTA_USE_CASE_HOST_SHARED(LoginAnonymousUseCase, CVSDKLoginAnonymousUseCase)
CORVANTA_USE_CASE_HOST_SHARED(LoginEmailUseCase, CVSDKLoginEmailUseCase)
CORVANTA_USE_CASE_HOST_SHARED(RegisterEmailUseCase, CVSDKRegisterEmailUseCase)
CORVANTA_USE_CASE_HOST_SHARED(SendEmailVerificationUseCase, CVSDKSendEmailVerificationUseCase)
CORVANTA_USE_CASE_HOST_SHARED(TokenUseCase, CVSDKTokenUseCase)
CORVANTA_USE_CASE_HOST_SHARED(PreferencesUseCase, CVSDKPreferencesUseCase)
CORVANTA_USE_CASE_HOST_SHARED(SavePreferencesUseCase, CVSDKSavePreferencesUseCase)
CORVANTA_USE_CASE_HOST_SHARED(UserInfoUpdateUseCase, CVSDKUserInfoUpdateUseCase)
CORVANTA_USE_CASE_HOST_SHARED(UserInfoUseCase, CVSDKUserInfoUseCase)
#undef CORVANTA_USE_CASE_HOST_SHARED

namespace corvanta::host {

// The handle of an object that lives for the process (a dispatcher, a use case the container
// holds), for getters that lend it: registered immortal before anyone else can see it, so that
// the lent pointer never dangles; threads that made one at the same moment free theirs.
template <class T>
CVSDKObject* lentForProcess(std::shared_ptr<T> object) {
  const void* key = identityKey(object.get());
  Any handle = identityObject(
      key, [&] { return make<SharedObject<T>>(HostShared<T>::cls(), std::move(object)); }, true);
  return handle.get();
}

}  // namespace corvanta::host

/*
 * Ties the model records and enums to their exported classes for the conversion traits. The
 * CORVANTA_HOST_DECLARE_CLASS lines come first because both macros below expand to calls of
 * cls::<Class>() for those same names. CORVANTA_MODELS_HOST_VALUE gives each of eight record types
 * a cls() accessor. CORVANTA_MODELS_HOST_ENUM also fixes an entries array of exactly the two
 * constants named in its call, in that order, and a name() that returns the value's own
 * toString(). Both macros are undefined right after their last use, so they reach no file that
 * includes this header.
 */
#pragma once
// The records, enums and exceptions of the models family across the boundary: their classes
// and the traits through which every family converts them (toHost / fromHost).
#include <string>

#include "corvanta/host/convert.h"
#include "corvanta/models/datastore/app_info.h"
#include "corvanta/models/error/error_response.h"
#include "corvanta/models/local/local_type.h"
#include "corvanta/models/remote/user/remote_type.h"
#include "corvanta/models/remote/user/user_response.h"
#include "corvanta/models/ui/user/type.h"
#include "corvanta/models/ui/user/user_ui.h"

// Exception and companion classes are declared here only; they get no HostValue or HostEnum trait,
// so the value and enum conversions cover just the types named in the macro calls below.
CORVANTA_HOST_DECLARE_CLASS(CVSDKAppInfo)
CORVANTA_HOST_DECLARE_CLASS(CVSDKLocalType)
CORVANTA_HOST_DECLARE_CLASS(CVSDKErrorResponse)
CORVANTA_HOST_DECLARE_CLASS(CVSDKErrorResponseCompanion)
CORVANTA_HOST_DECLARE_CLASS(CVSDKNoSessionException)
CORVANTA_HOST_DECLARE_CLASS(CVSDKEmailVerificationNoSentException)
CORVANTA_HOST_DECLARE_CLASS(CVSDKServerResponseException)
CORVANTA_HOST_DECLARE_CLASS(CVSDKBadResponseException)
CORVANTA_HOST_DECLARE_CLASS(CVSDKMissingException)
CORVANTA_HOST_DECLARE_CLASS(CVSDKFields)
CORVANTA_HOST_DECLARE_CLASS(CVSDKFieldsCompanion)
CORVANTA_HOST_DECLARE_CLASS(CVSDKPostUrl)
CORVANTA_HOST_DECLARE_CLASS(CVSDKPostUrlCompanion)
CORVANTA_HOST_DECLARE_CLASS(CVSDKUser)
CORVANTA_HOST_DECLARE_CLASS(CVSDKUserCompanion)
CORVANTA_HOST_DECLARE_CLASS(CVSDKUserResponse)
CORVANTA_HOST_DECLARE_CLASS(CVSDKUserResponseCompanion)
CORVANTA_HOST_DECLARE_CLASS(CVSDKRemoteType)
CORVANTA_HOST_DECLARE_CLASS(CVSDKRemoteTypeCompanion)
CORVANTA_HOST_DECLARE_CLASS(CVSDKUserUi)
CORVANTA_HOST_DECLARE_CLASS(CVSDKPictureData)
CORVANTA_HOST_DECLARE_CLASS(CVSDKType)
CORVANTA_HOST_DECLARE_CLASS(CVSDKSerializer)

#define CORVANTA_MODELS_HOST_VALUE(Type, Class)                   \
  template <>                                                     \
  struct corvanta::host::HostValue<corvanta::Type> {              \
    static const CVSDKClass& cls() { return cls::Class(); }       \
  };

CORVANTA_MODELS_HOST_VALUE(AppInfo, CVSDKAppInfo)
CORVANTA_MODELS_HOST_VALUE(ErrorResponse, CVSDKErrorResponse)
CORVANTA_MODELS_HOST_VALUE(Fields, CVSDKFields)
CORVANTA_MODELS_HOST_VALUE(PostUrl, CVSDKPostUrl)
CORVANTA_MODELS_HOST_VALUE(User, CVSDKUser)
CORVANTA_MODELS_HOST_VALUE(UserResponse, CVSDKUserResponse)
CORVANTA_MODELS_HOST_VALUE(UserUi, CVSDKUserUi)
CORVANTA_MODELS_HOST_VALUE(PictureData, CVSDKPictureData)
#undef CORVANTA_MODELS_HOST_VALUE

#define CORVANTA_MODELS_HOST_ENUM(Type, Class, First, Second)             \
  template <>                                                             \
  struct corvanta::host::HostEnum<corvanta::Type> {                       \
    static const CVSDKClass& cls() { return cls::Class(); }               \
    static constexpr corvanta::Type entries[] = {corvanta::Type::First,   \
                                                 corvanta::Type::Second}; \
    static std::string name(corvanta::Type value) { return value.toString(); } \
  };

CORVANTA_MODELS_HOST_ENUM(LocalType, CVSDKLocalType, REGULAR, PREMIUM)
CORVANTA_MODELS_HOST_ENUM(RemoteType, CVSDKRemoteType, REGULAR, PREMIUM)
CORVANTA_MODELS_HOST_ENUM(Type, CVSDKType, Regular, Premium)
#undef CORVANTA_MODELS_HOST_ENUM

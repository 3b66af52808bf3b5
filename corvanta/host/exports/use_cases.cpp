// The use-case family: CVSDKDispatcher and the fifteen use-case classes with their initialiser
// and stream member.
#include <memory>
#include <optional>

#include "CVSDK/CVSDKUseCases.h"
#include "corvanta/core/coroutines/dispatchers.h"
#include "corvanta/core/model/any_value.h"
#include "corvanta/host/callback_stream.h"
#include "corvanta/host/exports/models_export.h"
#include "corvanta/host/exports/storage_export.h"
#include "corvanta/host/exports/use_cases_export.h"

// Defines the class that HostShared<Dispatcher> names in use_cases_export.h. The three getters
// below hand out objects of it, and every initialiser below takes one as its dispatcher argument.
CORVANTA_HOST_CLASS(CVSDKDispatcher, CVSDKBase)

using namespace corvanta;
using namespace corvanta::host;

namespace {

// A typed null, so the second argument of every guard call has the type CVSDKObject*, the same
// type each lambda returns.
constexpr CVSDKObject* kNone = nullptr;

// The `context` of the Facebook use cases: any object, passed through as it is.
std::optional<AnyValue> anyValueFromHost(CVSDKObject* value) {
  // A null host context becomes an empty optional, so invoke sees no context at all rather than an
  // AnyValue that holds null.
  if (!value) return std::nullopt;
  // A non-null object is wrapped through Any::retain and handed on as it is; nothing here looks at
  // its class.
  return AnyValue(Any::retain(value));
}

// Used by all fifteen initialisers. The new use case crosses through its HostShared class, and the
// caller gets what detach yields from the handle that toHost built, whereas the dispatcher getters
// only lend theirs.
template <class UseCase>
CVSDKObject* useCaseToHost(std::shared_ptr<UseCase> useCase) {
  return toHost(useCase).detach();
}

}  // namespace

// Goes through lentForProcess, so the handle is registered for the whole process under the
// identityKey of the dispatcher pointer. Calls that pass the same dispatcher object get that same
// handle back, and the caller is only lent it.
extern "C" CVSDK_EXPORT CVSDKObject* CVSDKDispatcher_io(void) {
  return guard(__func__, kNone, [] { return lentForProcess(Dispatchers::io()); });
}

// Uses the same lending path as the io getter. The C symbol ends in default while the core
// accessor is defaultDispatcher, because default is a C++ keyword and cannot name a function.
extern "C" CVSDK_EXPORT CVSDKObject* CVSDKDispatcher_default(void) {
  return guard(__func__, kNone, [] { return lentForProcess(Dispatchers::defaultDispatcher()); });
}

// Lent in the same way as the other two getters, so the handles from all three outlive any use
// case built with them.
extern "C" CVSDK_EXPORT CVSDKObject* CVSDKDispatcher_main(void) {
  return guard(__func__, kNone, [] { return lentForProcess(Dispatchers::main()); });
}

// The two Facebook use cases take the same dependencies as the other auth use cases, an
// AuthRepository and a Dispatcher, and differ from them only in taking an optional context at
// invoke.
CORVANTA_HOST_CLASS(CVSDKFacebookLoginUseCase, CVSDKBase)

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKFacebookLoginUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject* authRepository, CVSDKObject* dispatcher) {
  // Both dependencies are converted inside the guarded lambda. They are function arguments to
  // make_shared, whose evaluation order C++ leaves unspecified, so either conversion may run
  // first.
  return guard(__func__, kNone, [&] {
    return useCaseToHost(std::make_shared<FacebookLoginUseCase>(
        sharedFromHost<AuthRepository>(authRepository, "authRepository"),
        sharedFromHost<Dispatcher>(dispatcher, "dispatcher")));
  });
}

// The use case is taken from self, and invoke gets anyValueFromHost(context), so a null context
// means no context. The stream it returns becomes a host callback stream, and this function
// returns the pointer that detach yields.
extern "C" CVSDK_EXPORT CVSDKObject* CVSDKFacebookLoginUseCase_invokeContext(CVSDKObject* self,
                                                                             CVSDKObject* context) {
  return guard(__func__, kNone, [&] {
    // The shared_ptr from sharedFromHost is a temporary that lasts until the end of this full
    // expression, which covers both invoke and the stream conversion.
    return callbackStreamToHost(
               sharedFromHost<FacebookLoginUseCase>(self, "self")->invoke(anyValueFromHost(context)))
        .detach();
  });
}

// Mirrors the Facebook login pair line for line; only the constructed type and its HostShared
// class differ.
CORVANTA_HOST_CLASS(CVSDKFacebookRegisterUseCase, CVSDKBase)

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKFacebookRegisterUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject* authRepository, CVSDKObject* dispatcher) {
  return guard(__func__, kNone, [&] {
    return useCaseToHost(std::make_shared<FacebookRegisterUseCase>(
        sharedFromHost<AuthRepository>(authRepository, "authRepository"),
        sharedFromHost<Dispatcher>(dispatcher, "dispatcher")));
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKFacebookRegisterUseCase_invokeContext(CVSDKObject* self,
                                                                                CVSDKObject* context) {
  return guard(__func__, kNone, [&] {
    return callbackStreamToHost(
               sharedFromHost<FacebookRegisterUseCase>(self, "self")->invoke(anyValueFromHost(context)))
        .detach();
  });
}

CORVANTA_HOST_CLASS(CVSDKForgotPasswordUseCase, CVSDKBase)

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKForgotPasswordUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject* authRepository, CVSDKObject* dispatcher) {
  return guard(__func__, kNone, [&] {
    return useCaseToHost(std::make_shared<ForgotPasswordUseCase>(
        sharedFromHost<AuthRepository>(authRepository, "authRepository"),
        sharedFromHost<Dispatcher>(dispatcher, "dispatcher")));
  });
}

// The email goes through textFromHost together with its parameter name, unlike the Google tokens,
// which use optionalTextFromHost.
extern "C" CVSDK_EXPORT CVSDKObject* CVSDKForgotPasswordUseCase_invokeEmail(CVSDKObject* self,
                                                                            const char* email) {
  return guard(__func__, kNone, [&] {
    // The converted text is built before invoke runs, so invoke receives the string and not the
    // host pointer.
    return callbackStreamToHost(
               sharedFromHost<ForgotPasswordUseCase>(self, "self")->invoke(textFromHost(email, "email")))
        .detach();
  });
}

CORVANTA_HOST_CLASS(CVSDKGoogleLoginUseCase, CVSDKBase)

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKGoogleLoginUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject* authRepository, CVSDKObject* dispatcher) {
  return guard(__func__, kNone, [&] {
    return useCaseToHost(
        std::make_shared<GoogleLoginUseCase>(sharedFromHost<AuthRepository>(authRepository, "authRepository"),
                                             sharedFromHost<Dispatcher>(dispatcher, "dispatcher")));
  });
}

// A null idToken passes through optionalTextFromHost as an absent value.
// CVSDKUserDao_getProfileByEmailEmail_completionHandler uses the same conversion for its email.
extern "C" CVSDK_EXPORT CVSDKObject* CVSDKGoogleLoginUseCase_invokeIdToken(CVSDKObject* self,
                                                                           const char* idToken) {
  return guard(__func__, kNone, [&] {
    return callbackStreamToHost(
               sharedFromHost<GoogleLoginUseCase>(self, "self")->invoke(optionalTextFromHost(idToken)))
        .detach();
  });
}

CORVANTA_HOST_CLASS(CVSDKGoogleRegisterUseCase, CVSDKBase)

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKGoogleRegisterUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject* authRepository, CVSDKObject* dispatcher) {
  return guard(__func__, kNone, [&] {
    return useCaseToHost(std::make_shared<GoogleRegisterUseCase>(
        sharedFromHost<AuthRepository>(authRepository, "authRepository"),
        sharedFromHost<Dispatcher>(dispatcher, "dispatcher")));
  });
}

// Converts its argument the same way as the Google login export, so registration also accepts a
// null idToken.
extern "C" CVSDK_EXPORT CVSDKObject* CVSDKGoogleRegisterUseCase_invokeIdToken(CVSDKObject* self,
                                                                              const char* idToken) {
  return guard(__func__, kNone, [&] {
    return callbackStreamToHost(
               sharedFromHost<GoogleRegisterUseCase>(self, "self")->invoke(optionalTextFromHost(idToken)))
        .detach();
  });
}

// This is the first of six parameterless use cases: email verified, anonymous login, send
// verification, token, preferences and user info. Their invoke exports need only self.
CORVANTA_HOST_CLASS(CVSDKIsEmailVerifiedUseCase, CVSDKBase)

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKIsEmailVerifiedUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject* authRepository, CVSDKObject* dispatcher) {
  return guard(__func__, kNone, [&] {
    return useCaseToHost(std::make_shared<IsEmailVerifiedUseCase>(
        sharedFromHost<AuthRepository>(authRepository, "authRepository"),
        sharedFromHost<Dispatcher>(dispatcher, "dispatcher")));
  });
}

// No argument is converted here, so the only conversion left to fail is taking the use case from
// self.
extern "C" CVSDK_EXPORT CVSDKObject* CVSDKIsEmailVerifiedUseCase_invoke(CVSDKObject* self) {
  return guard(__func__, kNone, [&] {
    return callbackStreamToHost(sharedFromHost<IsEmailVerifiedUseCase>(self, "self")->invoke()).detach();
  });
}

CORVANTA_HOST_CLASS(CVSDKLoginAnonymousUseCase, CVSDKBase)

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKLoginAnonymousUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject* authRepository, CVSDKObject* dispatcher) {
  return guard(__func__, kNone, [&] {
    return useCaseToHost(std::make_shared<LoginAnonymousUseCase>(
        sharedFromHost<AuthRepository>(authRepository, "authRepository"),
        sharedFromHost<Dispatcher>(dispatcher, "dispatcher")));
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKLoginAnonymousUseCase_invoke(CVSDKObject* self) {
  return guard(__func__, kNone, [&] {
    return callbackStreamToHost(sharedFromHost<LoginAnonymousUseCase>(self, "self")->invoke()).detach();
  });
}

CORVANTA_HOST_CLASS(CVSDKLoginEmailUseCase, CVSDKBase)

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKLoginEmailUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject* authRepository, CVSDKObject* dispatcher) {
  return guard(__func__, kNone, [&] {
    return useCaseToHost(
        std::make_shared<LoginEmailUseCase>(sharedFromHost<AuthRepository>(authRepository, "authRepository"),
                                            sharedFromHost<Dispatcher>(dispatcher, "dispatcher")));
  });
}

// Both email and password go through textFromHost, each under its own name, before invoke is
// called.
extern "C" CVSDK_EXPORT CVSDKObject* CVSDKLoginEmailUseCase_invokeEmail_password(CVSDKObject* self,
                                                                                 const char* email,
                                                                                 const char* password) {
  return guard(__func__, kNone, [&] {
    return callbackStreamToHost(
               sharedFromHost<LoginEmailUseCase>(self, "self")
                   ->invoke(textFromHost(email, "email"), textFromHost(password, "password")))
        .detach();
  });
}

CORVANTA_HOST_CLASS(CVSDKRegisterEmailUseCase, CVSDKBase)

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKRegisterEmailUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject* authRepository, CVSDKObject* dispatcher) {
  return guard(__func__, kNone, [&] {
    return useCaseToHost(std::make_shared<RegisterEmailUseCase>(
        sharedFromHost<AuthRepository>(authRepository, "authRepository"),
        sharedFromHost<Dispatcher>(dispatcher, "dispatcher")));
  });
}

// Takes the same two strings in the same order as the login export: email first, then password.
extern "C" CVSDK_EXPORT CVSDKObject* CVSDKRegisterEmailUseCase_invokeEmail_password(CVSDKObject* self,
                                                                                    const char* email,
                                                                                    const char* password) {
  return guard(__func__, kNone, [&] {
    return callbackStreamToHost(
               sharedFromHost<RegisterEmailUseCase>(self, "self")
                   ->invoke(textFromHost(email, "email"), textFromHost(password, "password")))
        .detach();
  });
}

// Built from the same AuthRepository and Dispatcher pair as the other auth use cases.
CORVANTA_HOST_CLASS(CVSDKSendEmailVerificationUseCase, CVSDKBase)

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKSendEmailVerificationUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject* authRepository, CVSDKObject* dispatcher) {
  return guard(__func__, kNone, [&] {
    return useCaseToHost(std::make_shared<SendEmailVerificationUseCase>(
        sharedFromHost<AuthRepository>(authRepository, "authRepository"),
        sharedFromHost<Dispatcher>(dispatcher, "dispatcher")));
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKSendEmailVerificationUseCase_invoke(CVSDKObject* self) {
  return guard(__func__, kNone, [&] {
    return callbackStreamToHost(sharedFromHost<SendEmailVerificationUseCase>(self, "self")->invoke())
        .detach();
  });
}

// The token use case needs no input at invoke; all it knows comes from the repository passed at
// construction.
CORVANTA_HOST_CLASS(CVSDKTokenUseCase, CVSDKBase)

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKTokenUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject* authRepository, CVSDKObject* dispatcher) {
  return guard(__func__, kNone, [&] {
    return useCaseToHost(
        std::make_shared<TokenUseCase>(sharedFromHost<AuthRepository>(authRepository, "authRepository"),
                                       sharedFromHost<Dispatcher>(dispatcher, "dispatcher")));
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKTokenUseCase_invoke(CVSDKObject* self) {
  return guard(__func__, kNone, [&] {
    return callbackStreamToHost(sharedFromHost<TokenUseCase>(self, "self")->invoke()).detach();
  });
}

// The two preference use cases are built from a DataStoreApi, passed as api, instead of an
// AuthRepository. DataStoreApi crosses through its HostShared binding in storage_export.h, which
// this file includes.
CORVANTA_HOST_CLASS(CVSDKPreferencesUseCase, CVSDKBase)

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKPreferencesUseCase_initWithApi_dispatcher(CVSDKObject* api,
                                                                                    CVSDKObject* dispatcher) {
  return guard(__func__, kNone, [&] {
    return useCaseToHost(std::make_shared<PreferencesUseCase>(
        sharedFromHost<DataStoreApi>(api, "api"), sharedFromHost<Dispatcher>(dispatcher, "dispatcher")));
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKPreferencesUseCase_invoke(CVSDKObject* self) {
  return guard(__func__, kNone, [&] {
    return callbackStreamToHost(sharedFromHost<PreferencesUseCase>(self, "self")->invoke()).detach();
  });
}

CORVANTA_HOST_CLASS(CVSDKSavePreferencesUseCase, CVSDKBase)

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKSavePreferencesUseCase_initWithApi_dispatcher(
    CVSDKObject* api, CVSDKObject* dispatcher) {
  // Takes the same api and dispatcher pair as the preferences use case, so the reading and saving
  // use cases can share one store.
  return guard(__func__, kNone, [&] {
    return useCaseToHost(std::make_shared<SavePreferencesUseCase>(
        sharedFromHost<DataStoreApi>(api, "api"), sharedFromHost<Dispatcher>(dispatcher, "dispatcher")));
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKSavePreferencesUseCase_invokeAppInfo(CVSDKObject* self,
                                                                               CVSDKObject* appInfo) {
  return guard(__func__, kNone, [&] {
    // appInfo is converted with fromHost<AppInfo> rather than sharedFromHost, the way these
    // exports convert model arguments rather than shared services.
    return callbackStreamToHost(sharedFromHost<SavePreferencesUseCase>(self, "self")
                                    ->invoke(fromHost<AppInfo>(appInfo, "appInfo")))
        .detach();
  });
}

// The two user use cases are built from a UserRepository. A host can supply one through
// CVSDKUserRepository_initWithFunctions in user.cpp.
CORVANTA_HOST_CLASS(CVSDKUserInfoUpdateUseCase, CVSDKBase)

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKUserInfoUpdateUseCase_initWithUserRepository_dispatcher(
    CVSDKObject* userRepository, CVSDKObject* dispatcher) {
  return guard(__func__, kNone, [&] {
    return useCaseToHost(std::make_shared<UserInfoUpdateUseCase>(
        sharedFromHost<UserRepository>(userRepository, "userRepository"),
        sharedFromHost<Dispatcher>(dispatcher, "dispatcher")));
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKUserInfoUpdateUseCase_invokeUserUi(CVSDKObject* self,
                                                                             CVSDKObject* userUi) {
  return guard(__func__, kNone, [&] {
    // userUi is converted with fromHost<UserUi>; UserUi is also the type that the tasks of
    // HostUserRepository produce.
    return callbackStreamToHost(sharedFromHost<UserInfoUpdateUseCase>(self, "self")
                                    ->invoke(fromHost<UserUi>(userUi, "userUi")))
        .detach();
  });
}

CORVANTA_HOST_CLASS(CVSDKUserInfoUseCase, CVSDKBase)

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKUserInfoUseCase_initWithUserRepository_dispatcher(
    CVSDKObject* userRepository, CVSDKObject* dispatcher) {
  return guard(__func__, kNone, [&] {
    // Built from a UserRepository and a Dispatcher in the same way as the update use case above.
    return useCaseToHost(
        std::make_shared<UserInfoUseCase>(sharedFromHost<UserRepository>(userRepository, "userRepository"),
                                          sharedFromHost<Dispatcher>(dispatcher, "dispatcher")));
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKUserInfoUseCase_invoke(CVSDKObject* self) {
  return guard(__func__, kNone, [&] {
    // The last of the parameterless invoke exports: it takes the use case from self and returns
    // its stream as a host callback stream.
    return callbackStreamToHost(sharedFromHost<UserInfoUseCase>(self, "self")->invoke()).detach();
  });
}

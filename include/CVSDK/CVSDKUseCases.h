/* The fifteen use cases and the dispatchers they run on. A host takes the use cases from the
 * factories (CVSDKFactories.h) or builds one itself from a repository or store (a library
 * object or one of its own adopting CVSDKAuthRepository, CVSDKUserRepository or
 * CVSDKDataStoreApi) and a CVSDKDispatcher. These initialisers are the only members through which
 * a host's own data-layer object enters the library's work; the factories always answer the
 * library's own use cases.
 *
 * Each use case has one stream member, invoke...: it does no work and answers a new
 * CVSDKCallbackStream (owned; see CVSDKCallbackStream.h). Every start of it runs the operation
 * once; every item is a CVSDKResultState. The use cases never end a stream with an error: a
 * failure of the operation, whatever its kind, is one CVSDKResultStateFailure item followed
 * by the normal completion. Thirteen use cases answer one item; CVSDKTokenUseCase and
 * CVSDKPreferencesUseCase go on until cancelled (when the host falls behind by more than the
 * buffers hold, it receives the newest value in place of the ones it missed).
 *
 * Item data: CVSDKUserResponse (the Facebook, Google and e-mail sign-ins and sign-ups; NULL
 * possible for CVSDKLoginEmailUseCase), the CVSDKUnit instance (forgot password, anonymous
 * sign-in, send verification, save preferences), a CVSDKBoolean (is e-mail verified), a
 * CVSDKString (token), a CVSDKAppInfo (preferences) and a CVSDKUserUi (the two profile use
 * cases). A Google use case given a NULL idToken answers one failure item with an
 * invalid-argument error and calls nothing.
 *
 * Sign-ins one at a time: the seven use cases that sign someone in (e-mail, anonymous, Facebook
 * and Google sign-ins and sign-ups) run one after the other through the library's repository,
 * each whole, in the order they were started, so that one account's profile step never goes out
 * with another's token. One whose profile step waits on a backend that does not answer therefore
 * holds every later one until its request times out (60 s). To go on at once, call the cancel
 * block of the older stream: the next sign-in starts as soon as the older one has stopped.
 *
 * The profile that a sign-in or CVSDKUserInfoUseCase answers when the backend cannot be reached
 * is the cached one, and only for the account it belongs to; another account, an anonymous user
 * or nobody gets a failure item (CVSDKNoSessionException carrying the transport failure).
 *
 * Initialisers and stream members answer owned objects; with a NULL or wrong argument they
 * answer NULL and tell the failure handler. */
#ifndef CVSDK_USE_CASES_H
#define CVSDK_USE_CASES_H

#include "CVSDKBase.h"
#include "CVSDKCallbackStream.h"

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

/* ---- CVSDKDispatcher: where a use case's work runs -------------------------------------- */
CVSDK_EXPORT const CVSDKClass *CVSDKDispatcher_class(void);
/* The library's three dispatchers (lent; they live for the process): a pool of worker threads
 * for waiting work, a pool the size of the machine, and one thread. */
CVSDK_EXPORT CVSDKObject *CVSDKDispatcher_io(void);
CVSDK_EXPORT CVSDKObject *CVSDKDispatcher_default(void);
CVSDK_EXPORT CVSDKObject *CVSDKDispatcher_main(void);

/* ---- CVSDKFacebookLoginUseCase ---- */
CVSDK_EXPORT const CVSDKClass *CVSDKFacebookLoginUseCase_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKFacebookLoginUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject *authRepository, CVSDKObject *dispatcher);
CVSDK_EXPORT CVSDKObject *CVSDKFacebookLoginUseCase_invokeContext(CVSDKObject *self,
                                                                  CVSDKObject *CVSDK_NULLABLE context);

/* ---- CVSDKFacebookRegisterUseCase ---- */
CVSDK_EXPORT const CVSDKClass *CVSDKFacebookRegisterUseCase_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKFacebookRegisterUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject *authRepository, CVSDKObject *dispatcher);
CVSDK_EXPORT CVSDKObject *CVSDKFacebookRegisterUseCase_invokeContext(CVSDKObject *self,
                                                                     CVSDKObject *CVSDK_NULLABLE context);

/* ---- CVSDKForgotPasswordUseCase ---- */
CVSDK_EXPORT const CVSDKClass *CVSDKForgotPasswordUseCase_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKForgotPasswordUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject *authRepository, CVSDKObject *dispatcher);
CVSDK_EXPORT CVSDKObject *CVSDKForgotPasswordUseCase_invokeEmail(CVSDKObject *self,
                                                                 const char *email);

/* ---- CVSDKGoogleLoginUseCase ---- */
CVSDK_EXPORT const CVSDKClass *CVSDKGoogleLoginUseCase_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKGoogleLoginUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject *authRepository, CVSDKObject *dispatcher);
CVSDK_EXPORT CVSDKObject *CVSDKGoogleLoginUseCase_invokeIdToken(CVSDKObject *self,
                                                                const char *CVSDK_NULLABLE idToken);

/* ---- CVSDKGoogleRegisterUseCase ---- */
CVSDK_EXPORT const CVSDKClass *CVSDKGoogleRegisterUseCase_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKGoogleRegisterUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject *authRepository, CVSDKObject *dispatcher);
CVSDK_EXPORT CVSDKObject *CVSDKGoogleRegisterUseCase_invokeIdToken(CVSDKObject *self,
                                                                   const char *CVSDK_NULLABLE idToken);

/* ---- CVSDKIsEmailVerifiedUseCase ---- */
CVSDK_EXPORT const CVSDKClass *CVSDKIsEmailVerifiedUseCase_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKIsEmailVerifiedUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject *authRepository, CVSDKObject *dispatcher);
CVSDK_EXPORT CVSDKObject *CVSDKIsEmailVerifiedUseCase_invoke(CVSDKObject *self);

/* ---- CVSDKLoginAnonymousUseCase ---- */
CVSDK_EXPORT const CVSDKClass *CVSDKLoginAnonymousUseCase_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKLoginAnonymousUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject *authRepository, CVSDKObject *dispatcher);
CVSDK_EXPORT CVSDKObject *CVSDKLoginAnonymousUseCase_invoke(CVSDKObject *self);

/* ---- CVSDKLoginEmailUseCase ---- */
CVSDK_EXPORT const CVSDKClass *CVSDKLoginEmailUseCase_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKLoginEmailUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject *authRepository, CVSDKObject *dispatcher);
CVSDK_EXPORT CVSDKObject *CVSDKLoginEmailUseCase_invokeEmail_password(CVSDKObject *self,
                                                                      const char *email,
                                                                      const char *password);

/* ---- CVSDKRegisterEmailUseCase ---- */
CVSDK_EXPORT const CVSDKClass *CVSDKRegisterEmailUseCase_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKRegisterEmailUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject *authRepository, CVSDKObject *dispatcher);
CVSDK_EXPORT CVSDKObject *CVSDKRegisterEmailUseCase_invokeEmail_password(CVSDKObject *self,
                                                                         const char *email,
                                                                         const char *password);

/* ---- CVSDKSendEmailVerificationUseCase ---- */
CVSDK_EXPORT const CVSDKClass *CVSDKSendEmailVerificationUseCase_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKSendEmailVerificationUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject *authRepository, CVSDKObject *dispatcher);
CVSDK_EXPORT CVSDKObject *CVSDKSendEmailVerificationUseCase_invoke(CVSDKObject *self);

/* ---- CVSDKTokenUseCase ---- */
CVSDK_EXPORT const CVSDKClass *CVSDKTokenUseCase_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKTokenUseCase_initWithAuthRepository_dispatcher(
    CVSDKObject *authRepository, CVSDKObject *dispatcher);
CVSDK_EXPORT CVSDKObject *CVSDKTokenUseCase_invoke(CVSDKObject *self);

/* ---- CVSDKPreferencesUseCase ---- */
CVSDK_EXPORT const CVSDKClass *CVSDKPreferencesUseCase_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKPreferencesUseCase_initWithApi_dispatcher(CVSDKObject *api,
                                                                         CVSDKObject *dispatcher);
CVSDK_EXPORT CVSDKObject *CVSDKPreferencesUseCase_invoke(CVSDKObject *self);

/* ---- CVSDKSavePreferencesUseCase ---- */
CVSDK_EXPORT const CVSDKClass *CVSDKSavePreferencesUseCase_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKSavePreferencesUseCase_initWithApi_dispatcher(
    CVSDKObject *api, CVSDKObject *dispatcher);
CVSDK_EXPORT CVSDKObject *CVSDKSavePreferencesUseCase_invokeAppInfo(CVSDKObject *self,
                                                                    CVSDKObject *appInfo);

/* ---- CVSDKUserInfoUpdateUseCase ---- */
CVSDK_EXPORT const CVSDKClass *CVSDKUserInfoUpdateUseCase_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKUserInfoUpdateUseCase_initWithUserRepository_dispatcher(
    CVSDKObject *userRepository, CVSDKObject *dispatcher);
CVSDK_EXPORT CVSDKObject *CVSDKUserInfoUpdateUseCase_invokeUserUi(CVSDKObject *self,
                                                                  CVSDKObject *userUi);

/* ---- CVSDKUserInfoUseCase ---- */
CVSDK_EXPORT const CVSDKClass *CVSDKUserInfoUseCase_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKUserInfoUseCase_initWithUserRepository_dispatcher(
    CVSDKObject *userRepository, CVSDKObject *dispatcher);
CVSDK_EXPORT CVSDKObject *CVSDKUserInfoUseCase_invoke(CVSDKObject *self);
CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_USE_CASES_H */

/* Authentication: the gateway to Firebase Authentication (CVSDKAuthApi), the two social-credential
 * providers (CVSDKFacebookSdk, CVSDKGoogleSdk, neither implemented on this platform), the
 * credential handle (CVSDKAuthCredential) and the authentication data source
 * (CVSDKAuthDataSource), which stores each new ID token in the settings.
 *
 * Texts passed in are lent for the call. Tokens answered through completion handlers are
 * CVSDKString objects. Failures reach the completion handler as a CVSDKError; the Firebase
 * error kinds have no class of their own and arrive as CVSDKException carrying the service's
 * message. */
#ifndef CVSDK_AUTH_H
#define CVSDK_AUTH_H

#include "CVSDKBase.h"
#include "CVSDKBlocks.h"

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

/* ---- CVSDKAuthApi ---------------------------------------------------------------------------
 * Six operations answer an ID token (a CVSDKString); isEmailVerified answers a CVSDKBoolean;
 * forgotPassword and verifyEmail answer only an error. `context` of facebookLogin is any object
 * and may be NULL. The anonymous sign-in's selector ends in `completionHandler_` (a token
 * result), unlike that of CVSDKAuthDataSource. */
CVSDK_EXPORT const CVSDKClass *CVSDKAuthApi_protocol(void);
CVSDK_EXPORT void CVSDKAuthApi_facebookLoginContext_completionHandler(CVSDKObject *self, CVSDKObject *CVSDK_NULLABLE context,
                                                                      CVSDKCompletionHandler completionHandler,
                                                                      void *CVSDK_NULLABLE handlerContext);
CVSDK_EXPORT void CVSDKAuthApi_forgotPasswordEmail_completionHandler(CVSDKObject *self, const char *email,
                                                                     CVSDKErrorCompletionHandler completionHandler,
                                                                     void *CVSDK_NULLABLE handlerContext);
CVSDK_EXPORT void CVSDKAuthApi_isEmailVerifiedWithCompletionHandler(CVSDKObject *self,
                                                                    CVSDKCompletionHandler completionHandler,
                                                                    void *CVSDK_NULLABLE handlerContext);
CVSDK_EXPORT void CVSDKAuthApi_loginAnonymousWithCompletionHandler_(CVSDKObject *self,
                                                                    CVSDKCompletionHandler completionHandler,
                                                                    void *CVSDK_NULLABLE handlerContext);
CVSDK_EXPORT void CVSDKAuthApi_loginWithCredentialsEmail_password_completionHandler(
    CVSDKObject *self, const char *email, const char *password, CVSDKCompletionHandler completionHandler,
    void *CVSDK_NULLABLE handlerContext);
CVSDK_EXPORT void CVSDKAuthApi_processGoogleLoginIdToken_completionHandler(CVSDKObject *self, const char *idToken,
                                                                           CVSDKCompletionHandler completionHandler,
                                                                           void *CVSDK_NULLABLE handlerContext);
CVSDK_EXPORT void CVSDKAuthApi_registerUserCredentialsEmail_password_completionHandler(
    CVSDKObject *self, const char *email, const char *password, CVSDKCompletionHandler completionHandler,
    void *CVSDK_NULLABLE handlerContext);
CVSDK_EXPORT void CVSDKAuthApi_tokenWithCompletionHandler(CVSDKObject *self, CVSDKCompletionHandler completionHandler,
                                                          void *CVSDK_NULLABLE handlerContext);
CVSDK_EXPORT void CVSDKAuthApi_verifyEmailWithCompletionHandler(CVSDKObject *self,
                                                                CVSDKErrorCompletionHandler completionHandler,
                                                                void *CVSDK_NULLABLE handlerContext);

/* A CVSDKAuthApi of the host's own. Every function receives its arguments (lent; `context` of
 * facebookLogin may be NULL) and, last, a CVSDKBlock to answer once (retain it to answer later):
 * CVSDKBlock_invokeWithResult_error with a CVSDKString token (a CVSDKBoolean for
 * isEmailVerified), or CVSDKBlock_invokeWithError for forgotPassword and verifyEmail. */
typedef struct CVSDKAuthApiFunctions {
  size_t size; /* sizeof(CVSDKAuthApiFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  void (*facebookLoginContext_completionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *CVSDK_NULLABLE loginContext,
                                                 CVSDKObject *completionHandler);
  void (*forgotPasswordEmail_completionHandler)(void *CVSDK_NULLABLE context, const char *email, CVSDKObject *completionHandler);
  void (*isEmailVerifiedWithCompletionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *completionHandler);
  void (*loginAnonymousWithCompletionHandler_)(void *CVSDK_NULLABLE context, CVSDKObject *completionHandler);
  void (*loginWithCredentialsEmail_password_completionHandler)(void *CVSDK_NULLABLE context, const char *email,
                                                               const char *password, CVSDKObject *completionHandler);
  void (*processGoogleLoginIdToken_completionHandler)(void *CVSDK_NULLABLE context, const char *idToken,
                                                      CVSDKObject *completionHandler);
  void (*registerUserCredentialsEmail_password_completionHandler)(void *CVSDK_NULLABLE context, const char *email,
                                                                  const char *password,
                                                                  CVSDKObject *completionHandler);
  void (*tokenWithCompletionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *completionHandler);
  void (*verifyEmailWithCompletionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *completionHandler);
} CVSDKAuthApiFunctions;
/* Owned; NULL (and the failure handler told) when the table or one of its functions is missing. */
CVSDK_EXPORT CVSDKObject *CVSDKAuthApi_initWithFunctions(const CVSDKAuthApiFunctions *functions);

/* ---- the credential handle ---------------------------------------------------------------------
 * The authentication client's credential: the provider's identifier ("google.com",
 * "facebook.com") and the provider's token. */
typedef struct CVSDKFirebaseCredential {
  const char *CVSDK_NULLABLE providerId;
  const char *CVSDK_NULLABLE token;
} CVSDKFirebaseCredential;

CVSDK_EXPORT const CVSDKClass *CVSDKAuthCredential_class(void);
/* Owned; the texts are copied. NULL texts are refused (failure handler, NULL answer). */
CVSDK_EXPORT CVSDKObject *CVSDKAuthCredential_initWithIos(const CVSDKFirebaseCredential *ios);
/* The wrapped credential; its texts are lent while `self` lives. All NULL for a bad `self`. */
CVSDK_EXPORT CVSDKFirebaseCredential CVSDKAuthCredential_ios(CVSDKObject *self);
/* Lent while `self` lives. */
CVSDK_EXPORT const char *CVSDKAuthCredential_providerId(CVSDKObject *self);

/* ---- the social providers (not implemented: every member fails with the not-implemented error
 * "An operation is not implemented: Not yet implemented") ------------------------------------- */
CVSDK_EXPORT const CVSDKClass *CVSDKFacebookSdk_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKFacebookSdk_init(void);
/* The completion receives a CVSDKAuthCredential or an error. */
CVSDK_EXPORT void CVSDKFacebookSdk_loginContext_completionHandler(CVSDKObject *self, CVSDKObject *CVSDK_NULLABLE context,
                                                                  CVSDKCompletionHandler completionHandler,
                                                                  void *CVSDK_NULLABLE handlerContext);
/* A CVSDKFlow of CVSDKAuthCredential (lent); here always NULL, the failure handler told. */
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKFacebookSdk_authCredential(CVSDKObject *self);

CVSDK_EXPORT const CVSDKClass *CVSDKGoogleSdk_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKGoogleSdk_init(void);
CVSDK_EXPORT void CVSDKGoogleSdk_processGoogleIdToken_completionHandler(CVSDKObject *self, const char *googleIdToken,
                                                                        CVSDKCompletionHandler completionHandler,
                                                                        void *CVSDK_NULLABLE handlerContext);

/* ---- CVSDKAuthDataSource -------------------------------------------------------------------------
 * Completions take only an error, but isEmailVerified's, which takes a CVSDKBoolean. The four
 * sign-in and sign-up selectors end in `completionHandler_`. `token` answers an owned CVSDKFlow
 * of CVSDKString: the ID token following the settings; it never completes by itself. */
CVSDK_EXPORT const CVSDKClass *CVSDKAuthDataSource_protocol(void);
CVSDK_EXPORT void CVSDKAuthDataSource_facebookLoginContext_completionHandler_(
    CVSDKObject *self, CVSDKObject *CVSDK_NULLABLE context, CVSDKErrorCompletionHandler completionHandler, void *CVSDK_NULLABLE handlerContext);
CVSDK_EXPORT void CVSDKAuthDataSource_forgotPasswordEmail_completionHandler(
    CVSDKObject *self, const char *email, CVSDKErrorCompletionHandler completionHandler, void *CVSDK_NULLABLE handlerContext);
CVSDK_EXPORT void CVSDKAuthDataSource_googleLoginIdToken_completionHandler_(
    CVSDKObject *self, const char *idToken, CVSDKErrorCompletionHandler completionHandler, void *CVSDK_NULLABLE handlerContext);
CVSDK_EXPORT void CVSDKAuthDataSource_isEmailVerifiedWithCompletionHandler(CVSDKObject *self,
                                                                           CVSDKCompletionHandler completionHandler,
                                                                           void *CVSDK_NULLABLE handlerContext);
CVSDK_EXPORT void CVSDKAuthDataSource_loginAnonymousWithCompletionHandler(
    CVSDKObject *self, CVSDKErrorCompletionHandler completionHandler, void *CVSDK_NULLABLE handlerContext);
CVSDK_EXPORT void CVSDKAuthDataSource_loginWithCredentialsEmail_password_completionHandler_(
    CVSDKObject *self, const char *email, const char *password, CVSDKErrorCompletionHandler completionHandler,
    void *CVSDK_NULLABLE handlerContext);
CVSDK_EXPORT void CVSDKAuthDataSource_registerUserCredentialsEmail_password_completionHandler_(
    CVSDKObject *self, const char *email, const char *password, CVSDKErrorCompletionHandler completionHandler,
    void *CVSDK_NULLABLE handlerContext);
CVSDK_EXPORT void CVSDKAuthDataSource_sendEmailVerificationWithCompletionHandler(
    CVSDKObject *self, CVSDKErrorCompletionHandler completionHandler, void *CVSDK_NULLABLE handlerContext);
CVSDK_EXPORT CVSDKObject *CVSDKAuthDataSource_token(CVSDKObject *self);

/* A CVSDKAuthDataSource of the host's own: the same rules as CVSDKAuthApiFunctions; every
 * completion is CVSDKBlock_invokeWithError but isEmailVerified's (a CVSDKBoolean); `token`
 * answers an owned CVSDKFlow of CVSDKString. */
typedef struct CVSDKAuthDataSourceFunctions {
  size_t size; /* sizeof(CVSDKAuthDataSourceFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  void (*facebookLoginContext_completionHandler_)(void *CVSDK_NULLABLE context, CVSDKObject *CVSDK_NULLABLE loginContext,
                                                  CVSDKObject *completionHandler);
  void (*forgotPasswordEmail_completionHandler)(void *CVSDK_NULLABLE context, const char *email, CVSDKObject *completionHandler);
  void (*googleLoginIdToken_completionHandler_)(void *CVSDK_NULLABLE context, const char *idToken, CVSDKObject *completionHandler);
  void (*isEmailVerifiedWithCompletionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *completionHandler);
  void (*loginAnonymousWithCompletionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *completionHandler);
  void (*loginWithCredentialsEmail_password_completionHandler_)(void *CVSDK_NULLABLE context, const char *email,
                                                                const char *password, CVSDKObject *completionHandler);
  void (*registerUserCredentialsEmail_password_completionHandler_)(void *CVSDK_NULLABLE context, const char *email,
                                                                   const char *password,
                                                                   CVSDKObject *completionHandler);
  void (*sendEmailVerificationWithCompletionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *completionHandler);
  CVSDKObject *CVSDK_NONNULL (*CVSDK_NONNULL token)(void *CVSDK_NULLABLE context);
} CVSDKAuthDataSourceFunctions;
CVSDK_EXPORT CVSDKObject *CVSDKAuthDataSource_initWithFunctions(const CVSDKAuthDataSourceFunctions *functions);

CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_AUTH_H */

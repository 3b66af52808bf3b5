/* CVSDKAuthRepository: what the authentication use cases call. A sign-in signs the user in at
 * Firebase Authentication and then reads the profile; a sign-up creates the account and then
 * registers the profile; the other operations pass through. Results of the sign-ins and sign-ups
 * are CVSDKUserResponse records (loginWithCredentials may answer NULL); isEmailVerified answers a
 * CVSDKBoolean; token answers a CVSDKFlow of CVSDKString ID tokens at once, without waiting for
 * an item. `context` is any object of the host's (may be NULL), passed through unchanged.
 *
 * Served both ways, as CVSDKUser.h describes: members on any CVSDKAuthRepository object, and a
 * host implementation through CVSDKAuthRepository_initWithFunctions, which the authentication
 * use cases take. */
#ifndef CVSDK_AUTH_REPOSITORY_H
#define CVSDK_AUTH_REPOSITORY_H

#include "CVSDKBase.h"
#include "CVSDKBlocks.h"

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

CVSDK_EXPORT const CVSDKClass *CVSDKAuthRepository_protocol(void);
CVSDK_EXPORT void CVSDKAuthRepository_facebookLoginContext_completionHandler(CVSDKObject *self, CVSDKObject *CVSDK_NULLABLE context_,
                                                                             CVSDKCompletionHandler completionHandler,
                                                                             void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKAuthRepository_facebookRegisterContext_completionHandler(
    CVSDKObject *self, CVSDKObject *CVSDK_NULLABLE context_, CVSDKCompletionHandler completionHandler, void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKAuthRepository_forgotPasswordEmail_completionHandler(
    CVSDKObject *self, const char *email, CVSDKErrorCompletionHandler completionHandler, void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKAuthRepository_googleLoginIdToken_completionHandler(CVSDKObject *self, const char *idToken,
                                                                           CVSDKCompletionHandler completionHandler,
                                                                           void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKAuthRepository_googleRegisterIdToken_completionHandler(
    CVSDKObject *self, const char *idToken, CVSDKCompletionHandler completionHandler, void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKAuthRepository_isEmailVerifiedWithCompletionHandler(CVSDKObject *self,
                                                                            CVSDKCompletionHandler completionHandler,
                                                                            void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKAuthRepository_loginAnonymousWithCompletionHandler(
    CVSDKObject *self, CVSDKErrorCompletionHandler completionHandler, void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKAuthRepository_loginWithCredentialsEmail_password_completionHandler(
    CVSDKObject *self, const char *email, const char *password, CVSDKCompletionHandler completionHandler,
    void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKAuthRepository_registerUserCredentialsEmail_password_completionHandler(
    CVSDKObject *self, const char *email, const char *password, CVSDKCompletionHandler completionHandler,
    void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKAuthRepository_sendEmailVerificationWithCompletionHandler(
    CVSDKObject *self, CVSDKErrorCompletionHandler completionHandler, void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKAuthRepository_tokenWithCompletionHandler(CVSDKObject *self,
                                                                 CVSDKCompletionHandler completionHandler,
                                                                 void *CVSDK_NULLABLE context);

/* A host implementation. Texts and objects handed to the host are lent for the call. The token
 * function answers an object adopting CVSDKFlow (see CVSDKFlow.h). */
typedef struct CVSDKAuthRepositoryFunctions {
  size_t size; /* sizeof(CVSDKAuthRepositoryFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  void (*facebookLoginContext_completionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *CVSDK_NULLABLE context_,
                                                 CVSDKObject *completionHandler);
  void (*facebookRegisterContext_completionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *CVSDK_NULLABLE context_,
                                                    CVSDKObject *completionHandler);
  void (*forgotPasswordEmail_completionHandler)(void *CVSDK_NULLABLE context, const char *email, CVSDKObject *completionHandler);
  void (*googleLoginIdToken_completionHandler)(void *CVSDK_NULLABLE context, const char *idToken, CVSDKObject *completionHandler);
  void (*googleRegisterIdToken_completionHandler)(void *CVSDK_NULLABLE context, const char *idToken,
                                                  CVSDKObject *completionHandler);
  void (*isEmailVerifiedWithCompletionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *completionHandler);
  void (*loginAnonymousWithCompletionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *completionHandler);
  void (*loginWithCredentialsEmail_password_completionHandler)(void *CVSDK_NULLABLE context, const char *email,
                                                               const char *password, CVSDKObject *completionHandler);
  void (*registerUserCredentialsEmail_password_completionHandler)(void *CVSDK_NULLABLE context, const char *email,
                                                                  const char *password,
                                                                  CVSDKObject *completionHandler);
  void (*sendEmailVerificationWithCompletionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *completionHandler);
  void (*tokenWithCompletionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *completionHandler);
} CVSDKAuthRepositoryFunctions;
/* Every function is required. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKAuthRepository_initWithFunctions(const CVSDKAuthRepositoryFunctions *functions);

CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_AUTH_REPOSITORY_H */

/* The user data layer: the backend's "user" resource (CVSDKUserApi), the profile cache's rows
 * (CVSDKUserDao), the two joined with the offline answer (CVSDKUserDataSource) and the profile as
 * the display record (CVSDKUserRepository).
 *
 * Each protocol is served both ways. Calling a member on an object of the protocol runs the
 * operation and calls the completion handler once (see CVSDKBlocks.h). A host may also implement
 * a protocol itself: it fills the protocol's function table and gets an object that stands
 * wherever the library takes that interface. Each suspendable function of a table receives a
 * CVSDKBlock (lent; retain it to answer later, from any thread) that must be answered once:
 * - a result block (CVSDKBlock_invokeWithResult_error): the result and NULL, or NULL and a
 *   CVSDKError; a NULL result is accepted only where the result may be absent;
 * - an error-only block (CVSDKBlock_invokeWithError): NULL on success, or the CVSDKError.
 * A CVSDKError that came from the library becomes the library's error again; any other becomes
 * an error with the CVSDKError's description as its message. A block answered with both a result
 * and an error refuses that answer and tells the failure handler; a second answer is ignored. */
#ifndef CVSDK_USER_H
#define CVSDK_USER_H

#include "CVSDKBase.h"
#include "CVSDKBlocks.h"

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

/* ---- CVSDKUserApi: GET, POST and PUT of the resource "user" -------------------------------
 * Results are CVSDKUserResponse records; `user` is a CVSDKUser. */
CVSDK_EXPORT const CVSDKClass *CVSDKUserApi_protocol(void);
CVSDK_EXPORT void CVSDKUserApi_getUserWithCompletionHandler(CVSDKObject *self,
                                                            CVSDKCompletionHandler completionHandler,
                                                            void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKUserApi_registerUserWithCompletionHandler(CVSDKObject *self,
                                                                 CVSDKCompletionHandler completionHandler,
                                                                 void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKUserApi_updateUserUser_completionHandler(CVSDKObject *self, CVSDKObject *user,
                                                                CVSDKCompletionHandler completionHandler,
                                                                void *CVSDK_NULLABLE context);
typedef struct CVSDKUserApiFunctions {
  size_t size; /* sizeof(CVSDKUserApiFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  void (*getUserWithCompletionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *completionHandler);
  void (*registerUserWithCompletionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *completionHandler);
  void (*updateUserUser_completionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *user, CVSDKObject *completionHandler);
} CVSDKUserApiFunctions;
/* Every function is required. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKUserApi_initWithFunctions(const CVSDKUserApiFunctions *functions);

/* ---- CVSDKUserDao: the rows of the profile cache --------------------------------------------
 * Rows are CVSDKProfile records. getProfileByEmail without an e-mail (NULL) answers the first
 * row, with one the first row whose e-mail ends with it; NULL when there is none. */
CVSDK_EXPORT const CVSDKClass *CVSDKUserDao_protocol(void);
CVSDK_EXPORT void CVSDKUserDao_deleteProfileEmail_completionHandler(CVSDKObject *self, const char *email,
                                                                    CVSDKErrorCompletionHandler completionHandler,
                                                                    void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKUserDao_getProfileByEmailEmail_completionHandler(CVSDKObject *self, const char *CVSDK_NULLABLE email,
                                                                        CVSDKCompletionHandler completionHandler,
                                                                        void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKUserDao_insertProfile_completionHandler(CVSDKObject *self, CVSDKObject *profile,
                                                               CVSDKCompletionHandler completionHandler,
                                                               void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKUserDao_updateProfileProfile_completionHandler(CVSDKObject *self, CVSDKObject *profile,
                                                                      CVSDKErrorCompletionHandler completionHandler,
                                                                      void *CVSDK_NULLABLE context);
/* Texts handed to the host are lent for the call; the e-mail of getProfileByEmail may be NULL,
 * and so may its result. */
typedef struct CVSDKUserDaoFunctions {
  size_t size; /* sizeof(CVSDKUserDaoFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  void (*deleteProfileEmail_completionHandler)(void *CVSDK_NULLABLE context, const char *email, CVSDKObject *completionHandler);
  void (*getProfileByEmailEmail_completionHandler)(void *CVSDK_NULLABLE context, const char *CVSDK_NULLABLE email,
                                                   CVSDKObject *completionHandler);
  void (*insertProfile_completionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *profile, CVSDKObject *completionHandler);
  void (*updateProfileProfile_completionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *profile,
                                                 CVSDKObject *completionHandler);
} CVSDKUserDaoFunctions;
/* Every function is required. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKUserDao_initWithFunctions(const CVSDKUserDaoFunctions *functions);

/* ---- CVSDKUserDataSource: the resource joined with the cache --------------------------------
 * getUser answers the cached profile when the backend cannot be reached or does not answer in
 * time, but only to the account it belongs to (the signed-in e-mail is the row's); for another
 * account, an anonymous user or nobody it fails as with nothing cached. Every other failure
 * arrives as a CVSDKNoSessionException carrying it. Results are CVSDKUserResponse records. */
CVSDK_EXPORT const CVSDKClass *CVSDKUserDataSource_protocol(void);
CVSDK_EXPORT void CVSDKUserDataSource_getUserWithCompletionHandler(CVSDKObject *self,
                                                                   CVSDKCompletionHandler completionHandler,
                                                                   void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKUserDataSource_registerUserWithCompletionHandler(CVSDKObject *self,
                                                                        CVSDKCompletionHandler completionHandler,
                                                                        void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKUserDataSource_updateUserUser_completionHandler(CVSDKObject *self, CVSDKObject *user,
                                                                       CVSDKCompletionHandler completionHandler,
                                                                       void *CVSDK_NULLABLE context);
typedef struct CVSDKUserDataSourceFunctions {
  size_t size; /* sizeof(CVSDKUserDataSourceFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  void (*getUserWithCompletionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *completionHandler);
  void (*registerUserWithCompletionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *completionHandler);
  void (*updateUserUser_completionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *user, CVSDKObject *completionHandler);
} CVSDKUserDataSourceFunctions;
/* Every function is required. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKUserDataSource_initWithFunctions(const CVSDKUserDataSourceFunctions *functions);

/* ---- CVSDKUserRepository: the profile as a CVSDKUserUi with the e-mail-verified flag -------
 * updateUserPhoto always fails with the not-implemented error. */
CVSDK_EXPORT const CVSDKClass *CVSDKUserRepository_protocol(void);
CVSDK_EXPORT void CVSDKUserRepository_getUserWithCompletionHandler(CVSDKObject *self,
                                                                   CVSDKCompletionHandler completionHandler,
                                                                   void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKUserRepository_updateUserUser_completionHandler(CVSDKObject *self, CVSDKObject *user,
                                                                       CVSDKCompletionHandler completionHandler,
                                                                       void *CVSDK_NULLABLE context);
CVSDK_EXPORT void CVSDKUserRepository_updateUserPhotoWithCompletionHandler(CVSDKObject *self,
                                                                           CVSDKCompletionHandler completionHandler,
                                                                           void *CVSDK_NULLABLE context);
typedef struct CVSDKUserRepositoryFunctions {
  size_t size; /* sizeof(CVSDKUserRepositoryFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  void (*getUserWithCompletionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *completionHandler);
  void (*updateUserUser_completionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *user, CVSDKObject *completionHandler);
  void (*updateUserPhotoWithCompletionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *completionHandler);
} CVSDKUserRepositoryFunctions;
/* Every function is required. Owned. The object can be handed to the profile use cases. */
CVSDK_EXPORT CVSDKObject *CVSDKUserRepository_initWithFunctions(const CVSDKUserRepositoryFunctions *functions);

CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_USER_H */

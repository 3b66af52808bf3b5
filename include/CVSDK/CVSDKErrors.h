/* Errors: the CVSDKThrowable family (the library's error objects) and CVSDKError (the form in
 * which an error reaches a completion handler, an error pointer or a callback). */
#ifndef CVSDK_ERRORS_H
#define CVSDK_ERRORS_H

#include "CVSDKBase.h"

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

/* The library's one error domain; the same text is the user-info key of the error object. */
#define CVSDKErrorDomain "CorvantaSDKError"
#define CVSDKExceptionKey CVSDKErrorDomain
/* User-info key of the origin marker (an empty CVSDKString) on errors the library made. */
#define CVSDKErrorOriginKey "CorvantaSDKErrorOrigin"
/* User-info key of the localized description (a CVSDKString). */
#define CVSDKLocalizedDescriptionKey "NSLocalizedDescription"

/* ---- CVSDKThrowable and the standard kinds --------------------------------------------
 * Each class has the same four initialisers (owned results); a NULL message means none, a
 * NULL cause none. With a cause and no message, the message is the cause's text form.
 * The error object of a library error is the same handle for as long as it is held. */

CVSDK_EXPORT const CVSDKClass *CVSDKThrowable_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKException_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKUncheckedException_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKIllegalStateException_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKCancellationException_class(void);

CVSDK_EXPORT CVSDKObject *CVSDKThrowable_init(void);
CVSDK_EXPORT CVSDKObject *CVSDKThrowable_initWithMessage(const char *CVSDK_NULLABLE message);
CVSDK_EXPORT CVSDKObject *CVSDKThrowable_initWithCause(CVSDKObject *CVSDK_NULLABLE cause);
CVSDK_EXPORT CVSDKObject *CVSDKThrowable_initWithMessage_cause(const char *CVSDK_NULLABLE message,
                                                               CVSDKObject *CVSDK_NULLABLE cause);
CVSDK_EXPORT CVSDKObject *CVSDKException_init(void);
CVSDK_EXPORT CVSDKObject *CVSDKException_initWithMessage(const char *CVSDK_NULLABLE message);
CVSDK_EXPORT CVSDKObject *CVSDKException_initWithCause(CVSDKObject *CVSDK_NULLABLE cause);
CVSDK_EXPORT CVSDKObject *CVSDKException_initWithMessage_cause(const char *CVSDK_NULLABLE message,
                                                               CVSDKObject *CVSDK_NULLABLE cause);
CVSDK_EXPORT CVSDKObject *CVSDKUncheckedException_init(void);
CVSDK_EXPORT CVSDKObject *CVSDKUncheckedException_initWithMessage(const char *CVSDK_NULLABLE message);
CVSDK_EXPORT CVSDKObject *CVSDKUncheckedException_initWithCause(CVSDKObject *CVSDK_NULLABLE cause);
CVSDK_EXPORT CVSDKObject *CVSDKUncheckedException_initWithMessage_cause(const char *CVSDK_NULLABLE message,
                                                                        CVSDKObject *CVSDK_NULLABLE cause);
CVSDK_EXPORT CVSDKObject *CVSDKIllegalStateException_init(void);
CVSDK_EXPORT CVSDKObject *CVSDKIllegalStateException_initWithMessage(const char *CVSDK_NULLABLE message);
CVSDK_EXPORT CVSDKObject *CVSDKIllegalStateException_initWithCause(CVSDKObject *CVSDK_NULLABLE cause);
CVSDK_EXPORT CVSDKObject *CVSDKIllegalStateException_initWithMessage_cause(const char *CVSDK_NULLABLE message,
                                                                           CVSDKObject *CVSDK_NULLABLE cause);
CVSDK_EXPORT CVSDKObject *CVSDKCancellationException_init(void);
CVSDK_EXPORT CVSDKObject *CVSDKCancellationException_initWithMessage(const char *CVSDK_NULLABLE message);
CVSDK_EXPORT CVSDKObject *CVSDKCancellationException_initWithCause(CVSDKObject *CVSDK_NULLABLE cause);
CVSDK_EXPORT CVSDKObject *CVSDKCancellationException_initWithMessage_cause(const char *CVSDK_NULLABLE message,
                                                                           CVSDKObject *CVSDK_NULLABLE cause);

/* The message (lent), NULL when there is none. */
CVSDK_EXPORT const char *CVSDK_NULLABLE CVSDKThrowable_message(CVSDKObject *throwable);
/* The cause (lent), NULL when there is none. */
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKThrowable_cause(CVSDKObject *throwable);
/* A new CVSDKError wrapping this error (owned); always wraps, also a host error. */
CVSDK_EXPORT CVSDKObject *CVSDKThrowable_asError(CVSDKObject *throwable);
/* The frames where the error was made: a CVSDKArray of CVSDKString (lent). */
CVSDK_EXPORT CVSDKObject *CVSDKThrowable_getStackTrace(CVSDKObject *throwable);
/* Writes the text form and the frames to standard error. */
CVSDK_EXPORT void CVSDKThrowable_printStackTrace(CVSDKObject *throwable);

/* ---- CVSDKError: an error as the host passes it around (the counterpart of NSError) -----
 * Errors the library makes: domain CVSDKErrorDomain, code 0, user info with the error object
 * under CVSDKExceptionKey, the origin marker under CVSDKErrorOriginKey (not on the errors of
 * stream callbacks) and the message under CVSDKLocalizedDescriptionKey when there is one.
 * A CVSDKError that the host hands in goes back to the host as the very same object. */

CVSDK_EXPORT const CVSDKClass *CVSDKError_class(void);
/* The host's own error; `userInfo` (a CVSDKMutableDictionary, may be NULL) is copied. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKError_initWithDomain_code_userInfo(const char *domain, int64_t code,
                                                                  CVSDKObject *CVSDK_NULLABLE userInfo);
CVSDK_EXPORT const char *CVSDKError_domain(CVSDKObject *error);
CVSDK_EXPORT int64_t CVSDKError_code(CVSDKObject *error);
/* The user info, a frozen CVSDKMutableDictionary (lent). */
CVSDK_EXPORT CVSDKObject *CVSDKError_userInfo(CVSDKObject *error);
/* The text under CVSDKLocalizedDescriptionKey, else a general text naming domain and code. */
CVSDK_EXPORT const char *CVSDKError_localizedDescription(CVSDKObject *error);
/* The error object under CVSDKExceptionKey (lent), NULL when there is none. */
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKError_sdkException(CVSDKObject *error);

CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_ERRORS_H */

/* The result wrapper: every item of a use case's stream is a CVSDKResultState, either a
 * CVSDKResultStateSuccess holding the data (any object, NULL when absent) or a
 * CVSDKResultStateFailure holding the error (a CVSDKThrowable, NULL when absent). */
#ifndef CVSDK_RESULT_STATE_H
#define CVSDK_RESULT_STATE_H

#include "CVSDKBase.h"

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

/* ---- protocol CVSDKResultState -------------------------------------------------------- */

CVSDK_EXPORT const CVSDKClass *CVSDKResultState_protocol(void);
/* Answer any object adopting the protocol, the library's or the host's own. The two getters
 * lend (valid while the receiver lives). */
CVSDK_EXPORT bool CVSDKResultState_isFailure(CVSDKObject *state);
CVSDK_EXPORT bool CVSDKResultState_isSuccess(CVSDKObject *state);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKResultState_exceptionOrNull(CVSDKObject *state);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKResultState_getOrNull(CVSDKObject *state);

/* A host object adopting the protocol. The library calls the four functions and never
 * answers for it; it is never equal to a library record. The two object answers are owned
 * references handed to the library (or NULL); `exceptionOrNull` may answer a CVSDKThrowable
 * or a CVSDKError (taken in by the inbound rule). */
typedef struct CVSDKResultStateFunctions {
  size_t size; /* sizeof(CVSDKResultStateFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  bool (*isFailure)(void *CVSDK_NULLABLE context);
  bool (*isSuccess)(void *CVSDK_NULLABLE context);
  CVSDKObject *CVSDK_NULLABLE (*CVSDK_NONNULL exceptionOrNull)(void *CVSDK_NULLABLE context);
  CVSDKObject *CVSDK_NULLABLE (*CVSDK_NONNULL getOrNull)(void *CVSDK_NULLABLE context);
} CVSDKResultStateFunctions;
/* The table is copied; every function is required. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKResultState_initWithFunctions(
    const CVSDKResultStateFunctions *functions);

/* ---- CVSDKResultStateSuccess ---------------------------------------------------------- */

CVSDK_EXPORT const CVSDKClass *CVSDKResultStateSuccess_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKResultStateSuccess_initWithData(CVSDKObject *CVSDK_NULLABLE data);
CVSDK_EXPORT CVSDKObject *CVSDKResultStateSuccess_doCopyData(CVSDKObject *success,
                                                             CVSDKObject *CVSDK_NULLABLE data);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKResultStateSuccess_data(CVSDKObject *success);
CVSDK_EXPORT bool CVSDKResultStateSuccess_isFailure(CVSDKObject *success);
CVSDK_EXPORT bool CVSDKResultStateSuccess_isSuccess(CVSDKObject *success);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKResultStateSuccess_exceptionOrNull(CVSDKObject *success);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKResultStateSuccess_getOrNull(CVSDKObject *success);

/* ---- CVSDKResultStateFailure (item type CVSDKNothing) --------------------------------- */

CVSDK_EXPORT const CVSDKClass *CVSDKResultStateFailure_class(void);
/* `exception`: a CVSDKThrowable, or a CVSDKError taken in by the inbound rule; may be NULL. */
CVSDK_EXPORT CVSDKObject *CVSDKResultStateFailure_initWithException(CVSDKObject *CVSDK_NULLABLE exception);
CVSDK_EXPORT CVSDKObject *CVSDKResultStateFailure_doCopyException(CVSDKObject *failure,
                                                                  CVSDKObject *CVSDK_NULLABLE exception);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKResultStateFailure_exception(CVSDKObject *failure);
CVSDK_EXPORT bool CVSDKResultStateFailure_isFailure(CVSDKObject *failure);
CVSDK_EXPORT bool CVSDKResultStateFailure_isSuccess(CVSDKObject *failure);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKResultStateFailure_exceptionOrNull(CVSDKObject *failure);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKResultStateFailure_getOrNull(CVSDKObject *failure);

/* ---- CVSDKResultStateCompanion -------------------------------------------------------- */

CVSDK_EXPORT const CVSDKClass *CVSDKResultStateCompanion_class(void);
/* The one companion object (lent); both names answer it. */
CVSDK_EXPORT CVSDKObject *CVSDKResultStateCompanion_shared(void);
CVSDK_EXPORT CVSDKObject *CVSDKResultStateCompanion_companion(void);
/* The two factory operations (owned results). */
CVSDK_EXPORT CVSDKObject *CVSDKResultStateCompanion_successData(CVSDKObject *companion,
                                                                CVSDKObject *CVSDK_NULLABLE data);
CVSDK_EXPORT CVSDKObject *CVSDKResultStateCompanion_failureException(CVSDKObject *companion,
                                                                     CVSDKObject *CVSDK_NULLABLE exception);

CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_RESULT_STATE_H */

/* Blocks: completion handlers (a function pointer plus a context), the one-shot blocks that
 * the library hands to the host, and function values. */
#ifndef CVSDK_BLOCKS_H
#define CVSDK_BLOCKS_H

#include "CVSDKBase.h"

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

/* The two shapes of a completion handler that the host gives a suspendable operation. It is
 * called exactly once: with a result and a NULL error, or a NULL result and a CVSDKError
 * (both lent for the call; retain to keep). An operation without a result uses the second
 * shape, with a NULL error on success. */
typedef void (*CVSDKCompletionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *CVSDK_NULLABLE result,
                                       CVSDKObject *CVSDK_NULLABLE error);
typedef void (*CVSDKErrorCompletionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *CVSDK_NULLABLE error);

/* ---- CVSDKBlock: a one-shot block from the library ------------------------------------
 * The library hands a block to the host for a one-time answer (a completion of its own, a
 * next or cancel block). The block is lent for the call that hands it over: retain it to
 * answer later, from any thread. Only the first call counts; a later call does nothing, and
 * a call of the wrong shape, or with both a result and an error, is refused (reported to
 * the failure handler) without using up the block. */

CVSDK_EXPORT const CVSDKClass *CVSDKBlock_class(void);
/* A block that takes nothing (next, cancel). */
CVSDK_EXPORT void CVSDKBlock_invoke(CVSDKObject *block);
/* A completion with a result: a result and NULL, or NULL and a CVSDKError. */
CVSDK_EXPORT void CVSDKBlock_invokeWithResult_error(CVSDKObject *block, CVSDKObject *CVSDK_NULLABLE result,
                                                    CVSDKObject *CVSDK_NULLABLE error);
/* A completion without a result: NULL or a CVSDKError. */
CVSDK_EXPORT void CVSDKBlock_invokeWithError(CVSDKObject *block, CVSDKObject *CVSDK_NULLABLE error);
/* True once the block has been answered. */
CVSDK_EXPORT bool CVSDKBlock_isUsed(CVSDKObject *block);

/* ---- CVSDKFunction: a function value, callable any number of times --------------------- */

/* The arguments are lent; answers an owned reference or NULL. */
typedef CVSDKObject *CVSDK_NULLABLE (*CVSDKFunctionBody)(void *CVSDK_NULLABLE context, CVSDKObject *CVSDK_NULLABLE const *CVSDK_NULLABLE arguments,
                                          size_t count);

CVSDK_EXPORT const CVSDKClass *CVSDKFunction_class(void);
/* The host's own function; `destroy` (may be NULL) runs once when the object goes. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKFunction_initWithBody_context_destroy(CVSDKFunctionBody body,
                                                                     void *CVSDK_NULLABLE context,
                                                                     void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE));
/* Calls the function; the answer is owned (NULL for an absent value or a failure). */
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKFunction_invokeArguments_count(CVSDKObject *function,
                                                              CVSDKObject *CVSDK_NULLABLE const *CVSDK_NULLABLE arguments,
                                                              size_t count);

CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_BLOCKS_H */

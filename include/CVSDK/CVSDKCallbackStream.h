/* Callback streams: how a use case answers. Its stream member (invoke...) hands out a
 * CVSDKCallbackStream at once, without running anything; each CVSDKCallbackStream_start runs the
 * use case's operation once, as an independent collection, and answers its cancel block.
 *
 *   onItem(context, item, next)   one item (an object adopting CVSDKResultState) at a time. The
 *                                 next item, or the end, comes only after the host has called
 *                                 CVSDKBlock_invoke(next); retain `next` to call it later, from
 *                                 any thread. A second call of a next block does nothing.
 *   onCompletion(context, error)  the normal end (error NULL), after the last item's next block.
 *   onCancellation(context, error) the end after the cancel block: items that had already
 *                                 crossed to the host side still arrive first, each after the
 *                                 next block of the one before, and onCancellation comes only
 *                                 once every delivered item's next block has been called; no
 *                                 onCompletion follows.
 *
 * Exactly one of onCompletion and onCancellation ends every started collection; it is the last
 * call with `context`. The errors are CVSDKError objects without origin marker, lent for the
 * call. Callbacks run on the library's worker threads, never before CVSDKCallbackStream_start
 * has made its answer and done all its work, and never two at a time for one collection. A host
 * that reads the returned cancel block from a callback stores it where the callback can wait for
 * it (under a lock of its own, say): the callback's thread may start just as the call returns.
 *
 * Every collection's callbacks run on the library's "default" pool, one thread a core (at least
 * two), which all collections share: a callback must return promptly. One that blocks holds a
 * thread of the pool, and as many blocked as there are cores hold back the items of every other
 * collection. Hand long work to a queue of the host's own and call `next` from there when done;
 * never wait in a callback for another operation of the library. */
#ifndef CVSDK_CALLBACK_STREAM_H
#define CVSDK_CALLBACK_STREAM_H

#include "CVSDKBase.h"

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

/* `item` and `next` are lent for the call. */
typedef void (*CVSDKStreamItemCallback)(void *CVSDK_NULLABLE context, CVSDKObject *item, CVSDKObject *next);
/* `error` is lent for the call; NULL for a normal completion. */
typedef void (*CVSDKStreamEndCallback)(void *CVSDK_NULLABLE context, CVSDKObject *CVSDK_NULLABLE error);

CVSDK_EXPORT const CVSDKClass *CVSDKCallbackStream_class(void);

/* Starts one collection and answers its cancel block (owned; a CVSDKBlock taking nothing, call
 * it with CVSDKBlock_invoke; calls after the end or a second call do nothing). All three
 * callbacks are required: with a NULL one nothing starts and the answer is NULL. */
CVSDK_EXPORT CVSDKObject *CVSDKCallbackStream_start(CVSDKObject *stream,
                                                    CVSDKStreamItemCallback onItem,
                                                    CVSDKStreamEndCallback onCompletion,
                                                    CVSDKStreamEndCallback onCancellation,
                                                    void *CVSDK_NULLABLE context);

CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_CALLBACK_STREAM_H */

/* Continuing streams in both directions: CVSDKFlow (a stream the host collects with a
 * collector of its own) and CVSDKFlowCollector (the receiving end).
 *
 * Collecting: the library calls the collector's emitValue for each item, in order, and sends
 * the next item only after the host has answered the item's completion block with NULL. The
 * collection ends when the stream ends (completion handler with NULL), when the stream fails
 * (the CVSDKError of that failure), or when the host answers an item with a CVSDKError: no
 * further item is sent and the completion handler receives that very CVSDKError object.
 *
 * A flow or collector of the host's own is made from a table of functions; the library then
 * collects the host's flow with a collector of its own and answers each emitValue once it has
 * taken the item. */
#ifndef CVSDK_FLOW_H
#define CVSDK_FLOW_H

#include "CVSDKBase.h"
#include "CVSDKBlocks.h"

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

CVSDK_EXPORT const CVSDKClass *CVSDKFlow_protocol(void);
CVSDK_EXPORT const CVSDKClass *CVSDKFlowCollector_protocol(void);

/* Collects `flow` (any object adopting CVSDKFlow) into `collector` (any object adopting
 * CVSDKFlowCollector). A suspendable operation: the completion handler is called once. */
CVSDK_EXPORT void CVSDKFlow_collectCollector_completionHandler(
    CVSDKObject *flow, CVSDKObject *collector, CVSDKErrorCompletionHandler completionHandler,
    void *CVSDK_NULLABLE context);

/* Hands `value` to `collector`; the completion handler is called once the collector has taken
 * it (NULL) or could not (a CVSDKError). */
CVSDK_EXPORT void CVSDKFlowCollector_emitValue_completionHandler(
    CVSDKObject *collector, CVSDKObject *CVSDK_NULLABLE value, CVSDKErrorCompletionHandler completionHandler,
    void *CVSDK_NULLABLE context);

/* A collector of the host's own. `emitValue_completionHandler` receives the item (lent, NULL
 * for an absent value) and a CVSDKBlock of the error-only shape (lent: retain it to answer
 * later, from any thread, with CVSDKBlock_invokeWithError). */
typedef struct CVSDKFlowCollectorFunctions {
  size_t size; /* sizeof(CVSDKFlowCollectorFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  void (*emitValue_completionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *CVSDK_NULLABLE value,
                                      CVSDKObject *completionHandler);
} CVSDKFlowCollectorFunctions;
/* The table is copied; the emit function is required. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKFlowCollector_initWithFunctions(
    const CVSDKFlowCollectorFunctions *functions);

/* A stream of the host's own. `collectCollector_completionHandler` receives the library's
 * collector (lent; retain it while emitting) and a CVSDKBlock of the error-only shape to answer
 * when the stream ends (NULL) or fails (a CVSDKError). */
typedef struct CVSDKFlowFunctions {
  size_t size; /* sizeof(CVSDKFlowFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  void (*collectCollector_completionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *collector,
                                             CVSDKObject *completionHandler);
} CVSDKFlowFunctions;
/* The table is copied; the collect function is required. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKFlow_initWithFunctions(const CVSDKFlowFunctions *functions);

CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_FLOW_H */

/* CorvantaSDK: the exported C interface. Pure C11; Swift imports it as the module CVSDK.
 *
 * NAMES
 *   Every class and protocol begins with CVSDK. A member is CVSDK + class + "_" + selector,
 *   each colon of the selector turned into "_" and the final colon dropped:
 *   initWithIsFirstTime:token:localType: of CVSDKAppInfo is
 *   CVSDKAppInfo_initWithIsFirstTime_token_localType; loginAnonymousWithCompletionHandler_: of
 *   CVSDKAuthApi is CVSDKAuthApi_loginAnonymousWithCompletionHandler_. Instance members take
 *   the receiver first. Class properties, single objects (`shared`), companions (`companion`),
 *   enum entries and class methods are functions without a receiver. <Class>_class() answers
 *   the class for type tests (<Protocol>_protocol() a protocol); see CVSDKBase_isKindOfClass.
 *
 * OBJECTS AND OWNERSHIP
 *   Every object, of any class, is a `CVSDKObject *`: pass any object where an `id` is
 *   expected. Objects are reference counted (CVSDKBase_retain / CVSDKBase_release) and may be
 *   used from any thread. A library object reaches the host as the same pointer for as long
 *   as the host holds it. NULL stands for an absent value (nil).
 *   - Create rule: a function that makes an object hands the host an owned reference, which
 *     the host releases: initialisers (init...), copies (doCopy..., CVSDKBase_copy), factory
 *     operations of companions, boxing (numberWith...), conversions (asError), lists that a
 *     function assembles (allKeys, allObjects, values) and the result of a function value.
 *   - Get rule: getters (properties, get..., description, message, data, entries, `shared`,
 *     enum entries) lend: the object or text stays valid while the receiver lives (for a
 *     collection: while it holds the element). Retain a lent object to keep it longer.
 *   - Arguments that the library passes to host callbacks are lent for the call.
 *   - Objects that a host callback answers (a function table's getter, a CVSDKFunction body,
 *     an array initialiser) are owned references handed to the library.
 *   - Texts are UTF-8 `const char *`. The library copies every text it is given; texts it
 *     answers are lent as above.
 *   - A text may hold NUL characters (U+0000, "\u0000" in JSON). Every member that answers
 *     or takes a plain `const char *` (getters, messages, descriptions, text parameters) ends
 *     the text at its first NUL. A CVSDKString carries the whole text: the host reads it with
 *     CVSDKString_UTF8String and CVSDKString_lengthOfBytes, and passes one in with
 *     CVSDKString_initWithBytes_length, wherever a text travels as an object (collections,
 *     preferences content, function values, results in generic positions).
 *
 * NULLABILITY
 *   Every pointer is marked for clang (Swift imports the nullable ones as optionals; for other
 *   compilers the marks vanish). CVSDK_NULLABLE marks where NULL is a value: an optional value
 *   (NULL is absent), "none" (a message, a cause, an error of a completion), a host's context,
 *   an optional callback, and a result that a correct call may still answer with NULL (a row that
 *   is not there, a factory read before the start, a failed statement). Every other pointer is
 *   non-null: a parameter that requires a value (passing NULL anyway is a failure of that call,
 *   reported as below, never a crash), and a result that a correct call always gives. A call that
 *   fails because of what it was given (NULL, an object of the wrong class) answers NULL even
 *   where the result is non-null, after telling the failure handler.
 *
 * ERRORS AND FAILURES
 *   No call ends the process and no C++ exception leaves the library.
 *   - A suspendable operation reports every failure, as a CVSDKError, to its completion
 *     handler (see CVSDKBlocks.h), called exactly once.
 *   - A member with an error pointer (`CVSDKObject **error`) answers false and sets the
 *     pointer (when not NULL) to an owned CVSDKError.
 *   - Any other member answers NULL, false or 0 and reports the failure to the failure handler
 *     (CVSDKBase_setFailureHandler_context; by default one line on standard error).
 *   - NULL for a parameter that requires a value fails that call through its own channel.
 *   - A one-shot block (CVSDKBlock) ignores every call after the first.
 *   See CVSDKErrors.h for the CVSDKError form and how the host's own errors come back.
 *   Every CVSDKError the library makes has the domain CVSDKErrorDomain and the code 0: tell
 *   failures apart by the error object (CVSDKError_sdkException, CVSDKResultState_exceptionOrNull):
 *   its class (CVSDKBase_isKindOfClass: CVSDKNoSessionException and its cause,
 *   CVSDKServerResponseException and its httpCode, ...), else the qualified name that begins its
 *   description. The README's "Errors" lists what each use case can answer.
 *
 * THREADS
 *   Any member may be called from any thread. Completion handlers run on the thread where the
 *   operation finishes: on the calling thread, before the call returns, when it finishes
 *   without waiting; never moved to a main thread. The library calls host objects and
 *   callbacks from its own worker threads; after the host answers through a completion block
 *   the library goes on on its own threads, whatever thread the host used.
 *   Those threads are two pools the whole process shares. The "default" pool, one thread a core
 *   (at least two), runs every callback of every CVSDKCallbackStream, the completion handlers of
 *   operations that waited and the settings file's reads and writes; the "io" pool, 64 threads
 *   (one a core on a machine with more), runs the use cases' work and the calls of host objects.
 *   A callback, completion handler or host object must not block: while it waits it holds a
 *   thread of its pool, and as many waiting as the pool has threads hold back every other stream
 *   and operation. Hand long work to a queue of the host's own and answer from there (a next
 *   block or completion block may be called later, from any thread); never wait in a callback
 *   for another operation of the library.
 */
#ifndef CVSDK_H
#define CVSDK_H

#include "CVSDKBase.h"
#include "CVSDKValues.h"
#include "CVSDKCollections.h"
#include "CVSDKErrors.h"
#include "CVSDKEnum.h"
#include "CVSDKBlocks.h"
#include "CVSDKResultState.h"
#include "CVSDKFlow.h"
#include "CVSDKModels.h"
#include "CVSDKStorage.h"
#include "CVSDKUser.h"
#include "CVSDKAuthRepository.h"
#include "CVSDKDi.h"
#include "CVSDKCallbackStream.h"
#include "CVSDKUseCases.h"
#include "CVSDKFactories.h"
#include "CVSDKValidation.h"
#include "CVSDKPlatform.h"
#include "CVSDKAuth.h"

#endif /* CVSDK_H */

/* The root of the exported interface: the one handle type, reference counting, identity,
 * classes, the failure handler and host values. Pure C11. See CVSDK.h for the rules. */
#ifndef CVSDK_BASE_H
#define CVSDK_BASE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__) || defined(__clang__)
#define CVSDK_EXPORT __attribute__((visibility("default")))
#else
#define CVSDK_EXPORT
#endif

#ifdef __cplusplus
#define CVSDK_EXTERN_C_BEGIN extern "C" {
#define CVSDK_EXTERN_C_END }
#else
#define CVSDK_EXTERN_C_BEGIN
#define CVSDK_EXTERN_C_END
#endif

CVSDK_EXTERN_C_BEGIN

/* Every object of the interface, whatever its class: the counterpart of `id`. */
typedef struct CVSDKObject CVSDKObject;
/* An exported class or protocol, for type tests. Lives for the whole process. */
typedef struct CVSDKClass CVSDKClass;

/* ---- CVSDKBase: every object answers these ------------------------------------------ */

/* Adds one reference and answers the object. NULL is allowed and answered. */
CVSDK_EXPORT CVSDKObject *CVSDKBase_retain(CVSDKObject *object);
/* Drops one reference; the object goes when none is left. NULL is allowed. */
CVSDK_EXPORT void CVSDKBase_release(CVSDKObject *object);
/* The library's equality. Two NULLs are equal; NULL and an object are not. */
CVSDK_EXPORT bool CVSDKBase_isEqual(CVSDKObject *object, CVSDKObject *other);
/* The library's hash; 0 for NULL. */
CVSDK_EXPORT int32_t CVSDKBase_hash(CVSDKObject *object);
/* The library's text form (lent). "null" for NULL. */
CVSDK_EXPORT const char *CVSDKBase_description(CVSDKObject *object);
/* Copying answers the same object, with a new reference (owned). */
CVSDK_EXPORT CVSDKObject *CVSDKBase_copy(CVSDKObject *object);

/* Classes. A protocol is a CVSDKClass too; CVSDKBase_conformsToProtocol tests it. */
CVSDK_EXPORT const CVSDKClass *CVSDKBase_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKBase_getClass(CVSDKObject *object);
CVSDK_EXPORT bool CVSDKBase_isKindOfClass(CVSDKObject *object, const CVSDKClass *cls);
CVSDK_EXPORT bool CVSDKBase_conformsToProtocol(CVSDKObject *object, const CVSDKClass *protocol);
CVSDK_EXPORT const char *CVSDKClass_name(const CVSDKClass *cls);
CVSDK_EXPORT const CVSDKClass *CVSDKClass_superclass(const CVSDKClass *cls);

/* ---- Failure handler ----------------------------------------------------------------- */

/* Called when a member without an error channel fails: `member` is the exported function's
 * name, `error` the CVSDKThrowable (both lent for the call). Runs on the failing thread. */
typedef void (*CVSDKFailureHandler)(void *context, const char *member, CVSDKObject *error);
/* Installs the process-wide handler; NULL restores the default, which writes one line to
 * standard error. */
CVSDK_EXPORT void CVSDKBase_setFailureHandler_context(CVSDKFailureHandler handler, void *context);

/* ---- CVSDKHostValue: a pointer of the host's own, passed through unchanged ------------- */

/* `destroy` (may be NULL) runs once, when the last reference goes. Compares by identity. */
CVSDK_EXPORT const CVSDKClass *CVSDKHostValue_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKHostValue_initWithPointer_destroy(void *pointer,
                                                                 void (*destroy)(void *pointer));
CVSDK_EXPORT void *CVSDKHostValue_pointer(CVSDKObject *value);

CVSDK_EXTERN_C_END

#endif /* CVSDK_BASE_H */

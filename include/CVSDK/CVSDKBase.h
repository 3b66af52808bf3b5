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

/* Which pointers may be NULL, for compilers that check it (clang; Swift imports the nullable
 * ones as optionals). Inside CVSDK_ASSUME_NONNULL_BEGIN/END a pointer without a mark is
 * CVSDK_NONNULL; pointers to pointers are marked at every level. For other compilers the marks
 * vanish. */
#if defined(__clang__)
#define CVSDK_NULLABLE _Nullable
#define CVSDK_NONNULL _Nonnull
#define CVSDK_ASSUME_NONNULL_BEGIN                                               \
  _Pragma("clang diagnostic push")                                               \
  _Pragma("clang diagnostic ignored \"-Wnullability-extension\"")               \
  _Pragma("clang assume_nonnull begin")
#define CVSDK_ASSUME_NONNULL_END                                                 \
  _Pragma("clang assume_nonnull end")                                            \
  _Pragma("clang diagnostic pop")
#else
#define CVSDK_NULLABLE
#define CVSDK_NONNULL
#define CVSDK_ASSUME_NONNULL_BEGIN
#define CVSDK_ASSUME_NONNULL_END
#endif

#ifdef __cplusplus
#define CVSDK_EXTERN_C_BEGIN extern "C" {
#define CVSDK_EXTERN_C_END }
#else
#define CVSDK_EXTERN_C_BEGIN
#define CVSDK_EXTERN_C_END
#endif

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

/* Every object of the interface, whatever its class: the counterpart of `id`. */
typedef struct CVSDKObject CVSDKObject;
/* An exported class or protocol, for type tests. Lives for the whole process. */
typedef struct CVSDKClass CVSDKClass;

/* ---- CVSDKBase: every object answers these ------------------------------------------ */

/* Adds one reference and answers the object. NULL is allowed and answered. */
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKBase_retain(CVSDKObject *CVSDK_NULLABLE object);
/* Drops one reference; the object goes when none is left. NULL is allowed. */
CVSDK_EXPORT void CVSDKBase_release(CVSDKObject *CVSDK_NULLABLE object);
/* The library's equality. Two NULLs are equal; NULL and an object are not. */
CVSDK_EXPORT bool CVSDKBase_isEqual(CVSDKObject *CVSDK_NULLABLE object, CVSDKObject *CVSDK_NULLABLE other);
/* The library's hash; 0 for NULL. */
CVSDK_EXPORT int32_t CVSDKBase_hash(CVSDKObject *CVSDK_NULLABLE object);
/* The library's text form (lent). "null" for NULL. */
CVSDK_EXPORT const char *CVSDKBase_description(CVSDKObject *CVSDK_NULLABLE object);
/* Copying answers the same object, with a new reference (owned). */
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKBase_copy(CVSDKObject *CVSDK_NULLABLE object);

/* Classes. A protocol is a CVSDKClass too; CVSDKBase_conformsToProtocol tests it. */
CVSDK_EXPORT const CVSDKClass *CVSDKBase_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDK_NULLABLE CVSDKBase_getClass(CVSDKObject *CVSDK_NULLABLE object);
CVSDK_EXPORT bool CVSDKBase_isKindOfClass(CVSDKObject *CVSDK_NULLABLE object, const CVSDKClass *cls);
CVSDK_EXPORT bool CVSDKBase_conformsToProtocol(CVSDKObject *CVSDK_NULLABLE object, const CVSDKClass *protocol);
CVSDK_EXPORT const char *CVSDKClass_name(const CVSDKClass *cls);
CVSDK_EXPORT const CVSDKClass *CVSDK_NULLABLE CVSDKClass_superclass(const CVSDKClass *cls);

/* ---- Failure handler ----------------------------------------------------------------- */

/* Called when a member without an error channel fails: `member` is the exported function's
 * name, `error` the CVSDKThrowable (both lent for the call). Runs on the failing thread. */
typedef void (*CVSDKFailureHandler)(void *CVSDK_NULLABLE context, const char *member, CVSDKObject *error);
/* Installs the process-wide handler; NULL restores the default, which writes one line to
 * standard error. */
CVSDK_EXPORT void CVSDKBase_setFailureHandler_context(CVSDKFailureHandler CVSDK_NULLABLE handler, void *CVSDK_NULLABLE context);

/* ---- Host function tables ------------------------------------------------------------
 * A protocol that the host implements is made from a table of functions, <Protocol>Functions,
 * passed to <Protocol>_initWithFunctions, which copies it. The table's first member, `size`,
 * is sizeof(<Protocol>Functions) as the host's header has it; set it so and zero every member
 * you leave out, most simply with a designated initializer:
 *   CVSDKFlowFunctions functions = {.size = sizeof(CVSDKFlowFunctions), .context = me,
 *                                   .collectCollector_completionHandler = collect};
 * A size of 0 (not set) or below the table's first published size is refused: the init
 * answers NULL, does not call `destroy`, and reports "<Protocol>Functions.size is <size>, not
 * at least <first size>: set it to sizeof(<Protocol>Functions)" to the failure handler. A
 * larger size, from a newer header whose table has grown, is accepted: the library reads the
 * members it knows and ignores the rest. Tables grow only at their end, so a table from an
 * older header keeps working and the members it lacks count as NULL. */

/* ---- CVSDKHostValue: a pointer of the host's own, passed through unchanged ------------- */

/* `destroy` (may be NULL) runs once, when the last reference goes. Compares by identity. */
CVSDK_EXPORT const CVSDKClass *CVSDKHostValue_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKHostValue_initWithPointer_destroy(void *CVSDK_NULLABLE pointer,
                                                                 void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE pointer));
CVSDK_EXPORT void *CVSDK_NULLABLE CVSDKHostValue_pointer(CVSDKObject *value);

CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_BASE_H */

/* CVSDKEnum: the base of every exported enum. An enum class offers its entries as functions
 * named after the entry in lower case (lent, they live for the process), and `values` (a new
 * CVSDKArray on every call, owned) and `entries` (one CVSDKList made once, lent), both in
 * declaration order. Entries compare by identity. */
#ifndef CVSDK_ENUM_H
#define CVSDK_ENUM_H

#include "CVSDKBase.h"

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

CVSDK_EXPORT const CVSDKClass *CVSDKEnum_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKEnumCompanion_class(void);

/* An entry of the host's own (owned). */
CVSDK_EXPORT CVSDKObject *CVSDKEnum_initWithName_ordinal(const char *name, int32_t ordinal);
CVSDK_EXPORT const char *CVSDKEnum_name(CVSDKObject *entry);
CVSDK_EXPORT int32_t CVSDKEnum_ordinal(CVSDKObject *entry);
/* Negative, zero or positive by ordinal; entries of two different enums are a failure (0). */
CVSDK_EXPORT int32_t CVSDKEnum_compareToOther(CVSDKObject *entry, CVSDKObject *other);

/* The one companion object (lent). */
CVSDK_EXPORT CVSDKObject *CVSDKEnum_companion(void);
CVSDK_EXPORT CVSDKObject *CVSDKEnumCompanion_shared(void);
CVSDK_EXPORT CVSDKObject *CVSDKEnumCompanion_companion(void);

CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_ENUM_H */

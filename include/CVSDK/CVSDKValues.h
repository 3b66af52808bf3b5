/* Values that travel as objects: texts in generic positions, number and boolean boxes, the
 * unit value and the empty type. */
#ifndef CVSDK_VALUES_H
#define CVSDK_VALUES_H

#include "CVSDKBase.h"

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

/* ---- CVSDKString: a text where an object is expected (the counterpart of NSString) ---- */

CVSDK_EXPORT const CVSDKClass *CVSDKString_class(void);
/* The library keeps its own copy; malformed UTF-8 becomes U+FFFD. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKString_initWithUTF8String(const char *text);
/* The same for a text of `length` bytes, which may hold NUL characters (U+0000). Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKString_initWithBytes_length(const char *bytes, size_t length);
/* Lent, valid while the string lives; a NUL follows the last byte. A text that holds a NUL
 * character reads whole only with CVSDKString_lengthOfBytes. */
CVSDK_EXPORT const char *CVSDKString_UTF8String(CVSDKObject *string);
/* The number of bytes of CVSDKString_UTF8String, NUL characters inside the text included. */
CVSDK_EXPORT size_t CVSDKString_lengthOfBytes(CVSDKObject *string);
/* Length in UTF-16 code units, the unit every text of the library counts in. */
CVSDK_EXPORT int32_t CVSDKString_length(CVSDKObject *string);

/* ---- CVSDKNumber and its boxes --------------------------------------------------------
 * A box carries a number or a boolean that is optional or stands in a generic position.
 * Boxes compare like the library's values: the same kind and the same value (a CVSDKInt 1 is
 * not equal to a CVSDKLong 1). Where the library takes a number, any box is accepted. */

CVSDK_EXPORT const CVSDKClass *CVSDKNumber_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKBoolean_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKByte_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKShort_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKInt_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKLong_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKUByte_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKUShort_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKUInt_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKULong_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKFloat_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKDouble_class(void);

/* All owned. */
CVSDK_EXPORT CVSDKObject *CVSDKBoolean_numberWithBool(bool value);
CVSDK_EXPORT CVSDKObject *CVSDKByte_numberWithChar(int8_t value);
CVSDK_EXPORT CVSDKObject *CVSDKShort_numberWithShort(int16_t value);
CVSDK_EXPORT CVSDKObject *CVSDKInt_numberWithInt(int32_t value);
CVSDK_EXPORT CVSDKObject *CVSDKLong_numberWithLongLong(int64_t value);
CVSDK_EXPORT CVSDKObject *CVSDKUByte_numberWithUnsignedChar(uint8_t value);
CVSDK_EXPORT CVSDKObject *CVSDKUShort_numberWithUnsignedShort(uint16_t value);
CVSDK_EXPORT CVSDKObject *CVSDKUInt_numberWithUnsignedInt(uint32_t value);
CVSDK_EXPORT CVSDKObject *CVSDKULong_numberWithUnsignedLongLong(uint64_t value);
CVSDK_EXPORT CVSDKObject *CVSDKFloat_numberWithFloat(float value);
CVSDK_EXPORT CVSDKObject *CVSDKDouble_numberWithDouble(double value);

/* Read any box as any C type, converting as C converts. */
CVSDK_EXPORT bool CVSDKNumber_boolValue(CVSDKObject *number);
CVSDK_EXPORT int8_t CVSDKNumber_charValue(CVSDKObject *number);
CVSDK_EXPORT int16_t CVSDKNumber_shortValue(CVSDKObject *number);
CVSDK_EXPORT int32_t CVSDKNumber_intValue(CVSDKObject *number);
CVSDK_EXPORT int64_t CVSDKNumber_longLongValue(CVSDKObject *number);
CVSDK_EXPORT uint8_t CVSDKNumber_unsignedCharValue(CVSDKObject *number);
CVSDK_EXPORT uint16_t CVSDKNumber_unsignedShortValue(CVSDKObject *number);
CVSDK_EXPORT uint32_t CVSDKNumber_unsignedIntValue(CVSDKObject *number);
CVSDK_EXPORT uint64_t CVSDKNumber_unsignedLongLongValue(CVSDKObject *number);
CVSDK_EXPORT float CVSDKNumber_floatValue(CVSDKObject *number);
CVSDK_EXPORT double CVSDKNumber_doubleValue(CVSDKObject *number);

/* ---- CVSDKUnit: the value of operations that answer nothing --------------------------- */

CVSDK_EXPORT const CVSDKClass *CVSDKUnit_class(void);
/* The one instance (lent; it lives for the process). Both names answer it. */
CVSDK_EXPORT CVSDKObject *CVSDKUnit_unit(void);
CVSDK_EXPORT CVSDKObject *CVSDKUnit_shared(void);

/* ---- CVSDKNothing: the type that has no value (it has no instances) -------------------- */

CVSDK_EXPORT const CVSDKClass *CVSDKNothing_class(void);

CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_VALUES_H */

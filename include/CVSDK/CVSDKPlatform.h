/* Platform facts: the system's name and version, and the language of the current locale.
 *
 * CVSDKPlatform is a protocol in both directions: its four members answer for any object
 * adopting it, the library's CVSDKIOSPlatform and a host's own made with
 * CVSDKPlatform_initWithFunctions alike. The colour converters are not implemented by the
 * library's platform: intToHexColor answers NULL and hexToIntHex 0, and each reports
 * "An operation is not implemented: Not yet implemented" to the failure handler. */
#ifndef CVSDK_PLATFORM_H
#define CVSDK_PLATFORM_H

#include "CVSDKBase.h"

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

/* ---- CVSDKPlatform ------------------------------------------------------------------------ */
CVSDK_EXPORT const CVSDKClass *CVSDKPlatform_protocol(void);
/* Lent texts. */
CVSDK_EXPORT const char *CVSDKPlatform_name(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDKPlatform_langTag(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDK_NULLABLE CVSDKPlatform_intToHexColor(CVSDKObject *self, int32_t color);
CVSDK_EXPORT int32_t CVSDKPlatform_hexToIntHex(CVSDKObject *self, const char *hex);

/* A platform of the host's own. Each text function answers an owned CVSDKString (see
 * CVSDKValues.h); an answer of NULL, or of another class, fails the library's call. */
typedef struct CVSDKPlatformFunctions {
  size_t size; /* sizeof(CVSDKPlatformFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  CVSDKObject *CVSDK_NONNULL (*CVSDK_NONNULL name)(void *CVSDK_NULLABLE context);
  CVSDKObject *CVSDK_NONNULL (*CVSDK_NONNULL langTag)(void *CVSDK_NULLABLE context);
  CVSDKObject *CVSDK_NONNULL (*CVSDK_NONNULL intToHexColor)(void *CVSDK_NULLABLE context, int32_t color);
  int32_t (*hexToIntHex)(void *CVSDK_NULLABLE context, const char *hex); /* `hex` is lent for the call */
} CVSDKPlatformFunctions;
CVSDK_EXPORT CVSDKObject *CVSDKPlatform_initWithFunctions(const CVSDKPlatformFunctions *functions);

/* ---- CVSDKIOSPlatform: the library's platform (adopts CVSDKPlatform) ----------------------- */
CVSDK_EXPORT const CVSDKClass *CVSDKIOSPlatform_class(void);
/* Reads the system name and version once. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKIOSPlatform_init(void);
CVSDK_EXPORT const char *CVSDKIOSPlatform_name(CVSDKObject *self);
/* The language of the locale, read anew on every call. */
CVSDK_EXPORT const char *CVSDKIOSPlatform_langTag(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDK_NULLABLE CVSDKIOSPlatform_intToHexColor(CVSDKObject *self, int32_t color);
CVSDK_EXPORT int32_t CVSDKIOSPlatform_hexToIntHex(CVSDKObject *self, const char *hex);

/* ---- CVSDKPlatform_iosFunctions ------------------------------------------------------------ */
CVSDK_EXPORT const CVSDKClass *CVSDKPlatform_iosFunctions_class(void);
/* A new CVSDKIOSPlatform on every call. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKPlatform_iosFunctions_getPlatform(void);

CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_PLATFORM_H */

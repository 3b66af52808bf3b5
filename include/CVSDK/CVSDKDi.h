/* Start-up and the object container: CVSDKSetupDi starts the library's one container with the
 * seven modules of CVSDKCoreModuleFunctions_appModules; nothing is built at start, every
 * service is built at its first look-up (through the use-case factories) and kept for the
 * life of the process.
 *
 * None of these members has an error channel. A start made a second time, or getContainer
 * before the start, reports the failure to the failure handler (CVSDKBase_setFailureHandler_context)
 * and answers nothing (NULL); the process keeps running and the library stays usable. */
#ifndef CVSDK_DI_H
#define CVSDK_DI_H

#include "CVSDKBase.h"

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

/* ---- protocol CVSDKContainerComponent: anything that answers the container -------------- */

CVSDK_EXPORT const CVSDKClass *CVSDKContainerComponent_protocol(void);
/* The process-wide container (lent; it lives for the process), the same object on every call
 * and from every component; NULL, with the failure handler told, before the start. */
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKContainerComponent_getContainer(CVSDKObject *component);

/* ---- CVSDKSetupDi: the one start-up object; adopts CVSDKContainerComponent -------------- */

CVSDK_EXPORT const CVSDKClass *CVSDKSetupDi_class(void);
/* The one SetupDi object (lent; it lives for the process). Both give the same object. */
CVSDK_EXPORT CVSDKObject *CVSDKSetupDi_shared(void);
CVSDK_EXPORT CVSDKObject *CVSDKSetupDi_setupDi(void);
/* Starts the container. A second call changes nothing and reports the already-started error
 * to the failure handler. */
CVSDK_EXPORT void CVSDKSetupDi_doInitContainer(CVSDKObject *setupDi);
/* As CVSDKContainerComponent_getContainer. */
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKSetupDi_getContainer(CVSDKObject *setupDi);

/* ---- CVSDKCoreModuleFunctions ----------------------------------------------------------- */

CVSDK_EXPORT const CVSDKClass *CVSDKCoreModuleFunctions_class(void);
/* A new CVSDKList (owned) of the seven CVSDKContainerModule objects in module order: a new
 * platform module first, then the six modules made once per process (the same objects on
 * every call). Making the list starts and builds nothing. */
CVSDK_EXPORT CVSDKObject *CVSDKCoreModuleFunctions_appModules(void);

/* ---- CVSDKContainer and CVSDKContainerModule: received, compared, described -------------- */

CVSDK_EXPORT const CVSDKClass *CVSDKContainer_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKContainerModule_class(void);

CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_DI_H */

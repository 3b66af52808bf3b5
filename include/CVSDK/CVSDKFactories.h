/* The use-case factories: the host's way to the use cases that the library's container holds.
 * Each factory is one object of the process (`shared` and its second class property give it,
 * lent). Every property read is a new look-up in the container: the first read of a use case
 * builds it and whatever it needs, on the calling thread; later reads answer the same object
 * (lent; it lives for the process).
 *
 * None of these members has an error channel. A read before CVSDKSetupDi_doInitContainer, or
 * one whose building fails, answers NULL and tells the failure handler; nothing of a failed
 * building is kept, so the next read builds it again. getContainer is as
 * CVSDKContainerComponent_getContainer (CVSDKDi.h). */
#ifndef CVSDK_FACTORIES_H
#define CVSDK_FACTORIES_H

#include "CVSDKBase.h"

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

/* ---- CVSDKAuthUseCasesFactory; adopts CVSDKContainerComponent ---- */
CVSDK_EXPORT const CVSDKClass *CVSDKAuthUseCasesFactory_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKAuthUseCasesFactory_shared(void);
CVSDK_EXPORT CVSDKObject *CVSDKAuthUseCasesFactory_authUseCasesFactory(void);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKAuthUseCasesFactory_getContainer(CVSDKObject *factory);

CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKAuthUseCasesFactory_facebookLoginUseCase(CVSDKObject *factory);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKAuthUseCasesFactory_facebookRegisterUseCase(CVSDKObject *factory);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKAuthUseCasesFactory_forgotPasswordUseCase(CVSDKObject *factory);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKAuthUseCasesFactory_googleLoginUseCase(CVSDKObject *factory);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKAuthUseCasesFactory_googleRegisterUseCase(CVSDKObject *factory);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKAuthUseCasesFactory_isEmailVerifiedUseCase(CVSDKObject *factory);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKAuthUseCasesFactory_loginAnonymousUseCase(CVSDKObject *factory);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKAuthUseCasesFactory_loginEmailUseCase(CVSDKObject *factory);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKAuthUseCasesFactory_registerEmailUseCase(CVSDKObject *factory);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKAuthUseCasesFactory_sendEmailVerificationUseCase(
    CVSDKObject *factory);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKAuthUseCasesFactory_tokenUseCase(CVSDKObject *factory);

/* ---- CVSDKDataStoreUseCasesFactory; adopts CVSDKContainerComponent ---- */
CVSDK_EXPORT const CVSDKClass *CVSDKDataStoreUseCasesFactory_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKDataStoreUseCasesFactory_shared(void);
CVSDK_EXPORT CVSDKObject *CVSDKDataStoreUseCasesFactory_dataStoreUseCasesFactory(void);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKDataStoreUseCasesFactory_getContainer(CVSDKObject *factory);

CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKDataStoreUseCasesFactory_preferencesUseCase(CVSDKObject *factory);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKDataStoreUseCasesFactory_savePreferencesUseCase(
    CVSDKObject *factory);

/* ---- CVSDKUserUseCasesFactory; adopts CVSDKContainerComponent ---- */
CVSDK_EXPORT const CVSDKClass *CVSDKUserUseCasesFactory_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKUserUseCasesFactory_shared(void);
CVSDK_EXPORT CVSDKObject *CVSDKUserUseCasesFactory_userUseCasesFactory(void);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKUserUseCasesFactory_getContainer(CVSDKObject *factory);

CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKUserUseCasesFactory_userInfoUpdateUseCase(CVSDKObject *factory);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKUserUseCasesFactory_userInfoUseCase(CVSDKObject *factory);

CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_FACTORIES_H */

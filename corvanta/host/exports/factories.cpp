// The use-case factories: CVSDKAuthUseCasesFactory, CVSDKDataStoreUseCasesFactory and
// CVSDKUserUseCasesFactory.
#include <memory>

#include "CVSDK/CVSDKFactories.h"
#include "corvanta/core/di/auth_use_cases_factory.h"
#include "corvanta/core/di/data_store_use_cases_factory.h"
#include "corvanta/core/di/user_use_cases_factory.h"
#include "corvanta/host/exports/di_export.h"
#include "corvanta/host/exports/use_cases_export.h"

// The three factory classes share the CVSDKBase base and each lists CVSDKContainerComponent, the
// family whose getContainer answers with the container handle declared in di_export.h.
CORVANTA_HOST_CLASS(CVSDKAuthUseCasesFactory, CVSDKBase, &CVSDKContainerComponent())

CORVANTA_HOST_CLASS(CVSDKDataStoreUseCasesFactory, CVSDKBase, &CVSDKContainerComponent())

CORVANTA_HOST_CLASS(CVSDKUserUseCasesFactory, CVSDKBase, &CVSDKContainerComponent())

using namespace corvanta;
using namespace corvanta::host;

namespace {

// The fallback that every guard call in this file is given; every export here returns an object
// handle, so the fallback is a null pointer.
constexpr CVSDKObject* kNone = nullptr;

// A factory is a process-long object: its handle does not own it.
template <class Factory>
CVSDKObject* factoryHandle(const CVSDKClass& cls) {
  // The function-local static is initialised once per Factory type, so cls matters only on the
  // first call and every later call returns the same pointer. C++ runs that first initialisation
  // exactly once, even when callers race.
  static CVSDKObject* const handle = [&] {
    // The aliasing constructor pairs an empty shared_ptr<void> owner with the address of
    // Factory::shared(). The result points at the factory but owns nothing, so dropping the
    // wrapper never deletes the process-long factory.
    Any made = make<SharedObject<Factory>>(
        cls, std::shared_ptr<Factory>(std::shared_ptr<void>(), &Factory::shared()));
    // Immortality keeps host-side releases from freeing the wrapper. detach hands out the raw
    // pointer without releasing it, and the static above keeps that pointer for the rest of the
    // process.
    made->makeImmortal();
    return made.detach();
  }();
  return handle;
}

}  // namespace

// ---- CVSDKAuthUseCasesFactory ----

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKAuthUseCasesFactory_shared(void) {
  // shared and authUseCasesFactory use the same factoryHandle instantiation, so both always return
  // the identical pointer.
  return guard(__func__, kNone,
               [] { return factoryHandle<AuthUseCasesFactory>(cls::CVSDKAuthUseCasesFactory()); });
}

// A second entry point to the same singleton handle that CVSDKAuthUseCasesFactory_shared returns.
extern "C" CVSDK_EXPORT CVSDKObject* CVSDKAuthUseCasesFactory_authUseCasesFactory(void) {
  return guard(__func__, kNone,
               [] { return factoryHandle<AuthUseCasesFactory>(cls::CVSDKAuthUseCasesFactory()); });
}

// The receiver goes through sharedFromHost, which labels any failure with the parameter name
// "factory".
extern "C" CVSDK_EXPORT CVSDKObject* CVSDKAuthUseCasesFactory_getContainer(CVSDKObject* factory) {
  return guard(__func__, kNone, [&] {
    // The factory's own getContainer runs for its checks and its result is discarded. The caller
    // always gets the process-wide handle, which stays valid after return because that object is
    // immortal.
    sharedFromHost<AuthUseCasesFactory>(factory, "factory")->getContainer();
    return containerHandle();
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKAuthUseCasesFactory_facebookLoginUseCase(CVSDKObject* factory) {
  return guard(__func__, kNone, [&] {
    // Unlike the factory getters, each use case is passed back through lentForProcess rather than
    // detached as an owned reference.
    return lentForProcess(sharedFromHost<AuthUseCasesFactory>(factory, "factory")->facebookLoginUseCase());
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKAuthUseCasesFactory_facebookRegisterUseCase(CVSDKObject* factory) {
  return guard(__func__, kNone, [&] {
    return lentForProcess(sharedFromHost<AuthUseCasesFactory>(factory, "factory")->facebookRegisterUseCase());
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKAuthUseCasesFactory_forgotPasswordUseCase(CVSDKObject* factory) {
  return guard(__func__, kNone, [&] {
    return lentForProcess(sharedFromHost<AuthUseCasesFactory>(factory, "factory")->forgotPasswordUseCase());
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKAuthUseCasesFactory_googleLoginUseCase(CVSDKObject* factory) {
  return guard(__func__, kNone, [&] {
    return lentForProcess(sharedFromHost<AuthUseCasesFactory>(factory, "factory")->googleLoginUseCase());
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKAuthUseCasesFactory_googleRegisterUseCase(CVSDKObject* factory) {
  return guard(__func__, kNone, [&] {
    return lentForProcess(sharedFromHost<AuthUseCasesFactory>(factory, "factory")->googleRegisterUseCase());
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKAuthUseCasesFactory_isEmailVerifiedUseCase(CVSDKObject* factory) {
  return guard(__func__, kNone, [&] {
    return lentForProcess(sharedFromHost<AuthUseCasesFactory>(factory, "factory")->isEmailVerifiedUseCase());
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKAuthUseCasesFactory_loginAnonymousUseCase(CVSDKObject* factory) {
  return guard(__func__, kNone, [&] {
    return lentForProcess(sharedFromHost<AuthUseCasesFactory>(factory, "factory")->loginAnonymousUseCase());
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKAuthUseCasesFactory_loginEmailUseCase(CVSDKObject* factory) {
  return guard(__func__, kNone, [&] {
    return lentForProcess(sharedFromHost<AuthUseCasesFactory>(factory, "factory")->loginEmailUseCase());
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKAuthUseCasesFactory_registerEmailUseCase(CVSDKObject* factory) {
  return guard(__func__, kNone, [&] {
    return lentForProcess(sharedFromHost<AuthUseCasesFactory>(factory, "factory")->registerEmailUseCase());
  });
}

// Same shape as the other auth getters; the call is split over two lines only for length.
extern "C" CVSDK_EXPORT CVSDKObject* CVSDKAuthUseCasesFactory_sendEmailVerificationUseCase(
    CVSDKObject* factory) {
  return guard(__func__, kNone, [&] {
    return lentForProcess(
        sharedFromHost<AuthUseCasesFactory>(factory, "factory")->sendEmailVerificationUseCase());
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKAuthUseCasesFactory_tokenUseCase(CVSDKObject* factory) {
  return guard(__func__, kNone, [&] {
    return lentForProcess(sharedFromHost<AuthUseCasesFactory>(factory, "factory")->tokenUseCase());
  });
}

// ---- CVSDKDataStoreUseCasesFactory ----

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKDataStoreUseCasesFactory_shared(void) {
  // Uses the DataStoreUseCasesFactory instantiation of factoryHandle, a separate static from the
  // auth one.
  return guard(__func__, kNone,
               [] { return factoryHandle<DataStoreUseCasesFactory>(cls::CVSDKDataStoreUseCasesFactory()); });
}

// Returns the same pointer as CVSDKDataStoreUseCasesFactory_shared.
extern "C" CVSDK_EXPORT CVSDKObject* CVSDKDataStoreUseCasesFactory_dataStoreUseCasesFactory(void) {
  return guard(__func__, kNone,
               [] { return factoryHandle<DataStoreUseCasesFactory>(cls::CVSDKDataStoreUseCasesFactory()); });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKDataStoreUseCasesFactory_getContainer(CVSDKObject* factory) {
  return guard(__func__, kNone, [&] {
    // As in the auth family, the factory's getContainer result is dropped and containerHandle
    // supplies the answer.
    sharedFromHost<DataStoreUseCasesFactory>(factory, "factory")->getContainer();
    return containerHandle();
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKDataStoreUseCasesFactory_preferencesUseCase(CVSDKObject* factory) {
  return guard(__func__, kNone, [&] {
    return lentForProcess(sharedFromHost<DataStoreUseCasesFactory>(factory, "factory")->preferencesUseCase());
  });
}

// Both data-store use cases follow the auth pattern: the receiver is checked, then the use case is
// lent for the process.
extern "C" CVSDK_EXPORT CVSDKObject* CVSDKDataStoreUseCasesFactory_savePreferencesUseCase(
    CVSDKObject* factory) {
  return guard(__func__, kNone, [&] {
    return lentForProcess(
        sharedFromHost<DataStoreUseCasesFactory>(factory, "factory")->savePreferencesUseCase());
  });
}

// ---- CVSDKUserUseCasesFactory ----

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKUserUseCasesFactory_shared(void) {
  // The UserUseCasesFactory instantiation holds the third singleton; shared and
  // userUseCasesFactory both read it.
  return guard(__func__, kNone,
               [] { return factoryHandle<UserUseCasesFactory>(cls::CVSDKUserUseCasesFactory()); });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKUserUseCasesFactory_userUseCasesFactory(void) {
  return guard(__func__, kNone,
               [] { return factoryHandle<UserUseCasesFactory>(cls::CVSDKUserUseCasesFactory()); });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKUserUseCasesFactory_getContainer(CVSDKObject* factory) {
  return guard(__func__, kNone, [&] {
    // The receiver must hold a UserUseCasesFactory; the answer is again the process-wide container
    // handle.
    sharedFromHost<UserUseCasesFactory>(factory, "factory")->getContainer();
    return containerHandle();
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKUserUseCasesFactory_userInfoUpdateUseCase(CVSDKObject* factory) {
  return guard(__func__, kNone, [&] {
    return lentForProcess(sharedFromHost<UserUseCasesFactory>(factory, "factory")->userInfoUpdateUseCase());
  });
}

// Last getter of the file, built the same way as userInfoUpdateUseCase.
extern "C" CVSDK_EXPORT CVSDKObject* CVSDKUserUseCasesFactory_userInfoUseCase(CVSDKObject* factory) {
  return guard(__func__, kNone, [&] {
    return lentForProcess(sharedFromHost<UserUseCasesFactory>(factory, "factory")->userInfoUseCase());
  });
}

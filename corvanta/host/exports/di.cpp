// The start-up family: CVSDKSetupDi, the CVSDKContainerComponent protocol,
// CVSDKCoreModuleFunctions, CVSDKContainer and CVSDKContainerModule.
#include "CVSDK/CVSDKDi.h"

#include <memory>
#include <vector>

#include "corvanta/core/di/core_module.h"
#include "corvanta/core/di/global_context.h"
#include "corvanta/host/exports/di_export.h"

CORVANTA_HOST_PROTOCOL(CVSDKContainerComponent)
CORVANTA_HOST_CLASS(CVSDKSetupDi, CVSDKBase, &CVSDKContainerComponent())
CORVANTA_HOST_CLASS(CVSDKCoreModuleFunctions, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKContainer, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKContainerModule, CVSDKBase)

using namespace corvanta;
using namespace corvanta::host;

namespace {

constexpr CVSDKObject* kNone = nullptr;

// A process-long object needs no owner: the handle points at it without keeping it.
template <class T>
std::shared_ptr<T> unowned(T& object) {
  return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}

// One immortal handle, so that lent answers stay valid for the process.
template <class T>
CVSDKObject* immortalHandle(T& object) {
  Any handle = sharedToHost(unowned(object), HostShared<T>::cls());
  handle->makeImmortal();
  return handle.detach();
}

CVSDKObject* setupDiHandle() {
  static CVSDKObject* const handle = immortalHandle(SetupDi::shared());
  return handle;
}

}  // namespace

namespace corvanta::host {

CVSDKObject* containerHandle() {
  Container& container = GlobalContext::get();
  // Made at the first call after the start; the container is never replaced.
  static CVSDKObject* const handle = immortalHandle(container);
  return handle;
}

CVSDKObject* componentContainer(CVSDKObject* self) {
  sharedFromHost<ContainerComponent>(self, "component")->getContainer();
  return containerHandle();
}

}  // namespace corvanta::host

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKContainerComponent_getContainer(CVSDKObject* component) {
  return guard(__func__, kNone, [&] { return componentContainer(component); });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKSetupDi_shared(void) {
  return guard(__func__, kNone, [] { return setupDiHandle(); });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKSetupDi_setupDi(void) {
  return guard(__func__, kNone, [] { return setupDiHandle(); });
}

extern "C" CVSDK_EXPORT void CVSDKSetupDi_doInitContainer(CVSDKObject* setupDi) {
  guard(__func__, [&] { sharedFromHost<SetupDi>(setupDi, "setupDi")->initContainer(); });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKSetupDi_getContainer(CVSDKObject* setupDi) {
  return guard(__func__, kNone, [&] {
    sharedFromHost<SetupDi>(setupDi, "setupDi")->getContainer();
    return containerHandle();
  });
}

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKCoreModuleFunctions_appModules(void) {
  return guard(__func__, kNone, [] {
    std::vector<std::shared_ptr<Module>> modules;
    for (const auto& m : appModules()) modules.push_back(std::const_pointer_cast<Module>(m));
    return toHost(modules).detach();
  });
}

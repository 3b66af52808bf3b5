#pragma once
// The start-up family across the boundary: the classes, and the container handle that every
// container component (SetupDi and the use-case factories) answers from getContainer.
#include "corvanta/core/di/container.h"
#include "corvanta/core/di/container_component.h"
#include "corvanta/core/di/module.h"
#include "corvanta/core/di/setup_di.h"
#include "corvanta/host/convert.h"

CORVANTA_HOST_DECLARE_CLASS(CVSDKContainerComponent)
CORVANTA_HOST_DECLARE_CLASS(CVSDKSetupDi)
CORVANTA_HOST_DECLARE_CLASS(CVSDKCoreModuleFunctions)
CORVANTA_HOST_DECLARE_CLASS(CVSDKContainer)
CORVANTA_HOST_DECLARE_CLASS(CVSDKContainerModule)

template <>
struct corvanta::host::HostShared<corvanta::Container> {
  static const CVSDKClass& cls() { return cls::CVSDKContainer(); }
};
template <>
struct corvanta::host::HostShared<corvanta::Module> {
  static const CVSDKClass& cls() { return cls::CVSDKContainerModule(); }
};
template <>
struct corvanta::host::HostShared<corvanta::SetupDi> {
  static const CVSDKClass& cls() { return cls::CVSDKSetupDi(); }
};

namespace corvanta::host {

// The process-wide container's handle: one immortal object, so the lent answer of every
// getContainer stays valid. ContainerNotStartedException before the start.
CVSDKObject* containerHandle();

// getContainer of an exported container component: `self` must hold a ContainerComponent.
CVSDKObject* componentContainer(CVSDKObject* self);

}  // namespace corvanta::host

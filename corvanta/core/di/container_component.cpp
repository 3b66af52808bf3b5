/*
 * Resolves every component's container through GlobalContext, the shared instance.
 */
#include "corvanta/core/di/container_component.h"

#include "corvanta/core/di/global_context.h"

namespace corvanta {

Container& ContainerComponent::getContainer() const { return GlobalContext::get(); }

}  // namespace corvanta

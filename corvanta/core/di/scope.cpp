/*
 * Answers a look-up through the holder of its exact key, passing this scope on so nested look-ups
 * reach the same container.
 */
#include "corvanta/core/di/scope.h"

#include "corvanta/core/di/container.h"

namespace corvanta {

std::shared_ptr<void> Scope::resolve(std::type_index type, std::optional<std::string_view> qualifier) {
  return container_.holder(type, qualifier).get(*this);
}

}  // namespace corvanta

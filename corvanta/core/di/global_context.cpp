#include "corvanta/core/di/global_context.h"

#include <atomic>

#include "corvanta/core/di/container_errors.h"

namespace corvanta {
namespace {

// Deliberately never freed: singletons such as worker pools must outlive every static
// destructor that might still reach them while the process exits.
std::atomic<Container*> registered{nullptr};

}  // namespace

Container& GlobalContext::get() {
  Container* container = registered.load(std::memory_order_acquire);
  if (!container) throw ContainerNotStartedException();
  return *container;
}

Container* GlobalContext::getOrNull() noexcept { return registered.load(std::memory_order_acquire); }

std::recursive_mutex& GlobalContext::setupLock() noexcept {
  static std::recursive_mutex lock;
  return lock;
}

Container& GlobalContext::startContainer(const std::function<ModuleList()>& modules) {
  std::lock_guard lock(setupLock());
  if (registered.load(std::memory_order_acquire)) throw ContainerAlreadyStartedException();
  auto* container = new Container();
  ModuleList list;
  {
    // Registered first, then loaded; a look-up racing the start waits for the registry.
    const auto loading = container->holdLoading();
    registered.store(container, std::memory_order_release);
    list = modules();
    container->registerModules(list);
  }
  container->createEagerInstances(list);
  return *container;
}

}  // namespace corvanta

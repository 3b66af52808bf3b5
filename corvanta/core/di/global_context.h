#pragma once
// The one container of the process. It is registered by the start, before its modules are
// loaded, and is never stopped, replaced or destroyed: objects built in it live until the
// process ends.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "corvanta/core/di/container.h"
#include "corvanta/core/di/module.h"

namespace corvanta {

class GlobalContext {
 public:
  // The process-wide container; ContainerNotStartedException before the start.
  static Container& get();
  // The process-wide container, or null before the start.
  static Container* getOrNull() noexcept;

  // Under the set-up lock: ContainerAlreadyStartedException when a container is registered;
  // otherwise registers a new container, then loads the modules that `modules` answers.
  using ModuleList = std::vector<std::shared_ptr<const Module>>;
  static Container& startContainer(const std::function<ModuleList()>& modules);

  // The set-up lock: one per process, re-entrant.
  static std::recursive_mutex& setupLock() noexcept;
};

}  // namespace corvanta

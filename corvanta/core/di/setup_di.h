#pragma once
// The library's start: one call that registers the process-wide container and loads the seven
// modules of appModules() into it. Nothing is built at start.
#include "corvanta/core/di/container_component.h"
#include "corvanta/core/no_destroy.h"

namespace corvanta {

class SetupDi final : public ContainerComponent {
 public:
  // The one SetupDi object of the process.
  static SetupDi& shared() noexcept;

  // ContainerAlreadyStartedException when the container runs already; it then stays as it is.
  void initContainer() const;

 private:
  SetupDi() = default;
  friend class NoDestroy<SetupDi>;
};

}  // namespace corvanta

#pragma once
// Anything that answers the process-wide container: SetupDi and the use-case factories.
#include "corvanta/core/di/container.h"

namespace corvanta {

class ContainerComponent {
 public:
  virtual ~ContainerComponent() = default;
  // ContainerNotStartedException before `SetupDi::initContainer`.
  virtual Container& getContainer() const;
};

}  // namespace corvanta

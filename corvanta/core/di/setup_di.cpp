#include "corvanta/core/di/setup_di.h"

#include "corvanta/core/di/core_module.h"
#include "corvanta/core/di/global_context.h"

namespace corvanta {

SetupDi& SetupDi::shared() noexcept {
  static NoDestroy<SetupDi> instance;  // used until the process has ended
  return *instance;
}

void SetupDi::initContainer() const { GlobalContext::startContainer([] { return appModules(); }); }

}  // namespace corvanta

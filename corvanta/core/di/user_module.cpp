#include "corvanta/core/di/user_module.h"

#include "corvanta/core/di/dispatcher_type.h"
#include "corvanta/core/di/scope.h"

namespace corvanta {
namespace {

std::shared_ptr<const Module> makeUserModule() {
  auto m = std::make_shared<Module>();
  return m;
}

}  // namespace

const std::shared_ptr<const Module>& userModule() {
  static const std::shared_ptr<const Module> module = makeUserModule();
  return module;
}

}  // namespace corvanta

#include "corvanta/core/di/auth_module.h"

#include "corvanta/core/di/dispatcher_type.h"
#include "corvanta/core/di/scope.h"

namespace corvanta {
namespace {

std::shared_ptr<const Module> makeAuthModule() {
  auto m = std::make_shared<Module>();
  return m;
}

}  // namespace

const std::shared_ptr<const Module>& authModule() {
  static const std::shared_ptr<const Module> module = makeAuthModule();
  return module;
}

}  // namespace corvanta

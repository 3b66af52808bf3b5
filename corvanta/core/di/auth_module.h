#pragma once
// The authentication layer and its eleven use cases; made once, at the first use.
#include <memory>

#include "corvanta/core/di/module.h"

namespace corvanta {

const std::shared_ptr<const Module>& authModule();

}  // namespace corvanta

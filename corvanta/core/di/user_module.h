#pragma once
// The profile layer and its two use cases; made once, at the first use.
#include <memory>

#include "corvanta/core/di/module.h"

namespace corvanta {

const std::shared_ptr<const Module>& userModule();

}  // namespace corvanta

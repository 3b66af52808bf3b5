#pragma once
// The device-facing definitions: the SQL driver, the preferences store and the two social
// sign-in providers. A new module on every call; the container keeps the one the start used.
#include <memory>

#include "corvanta/core/di/module.h"

namespace corvanta {

std::shared_ptr<const Module> platformModule();

}  // namespace corvanta

#pragma once
#include <memory>

#include "corvanta/models/platform/platform.h"

namespace corvanta {

// A new platform object on every call, so the system facts are read anew.
std::shared_ptr<Platform> getPlatform();

}  // namespace corvanta

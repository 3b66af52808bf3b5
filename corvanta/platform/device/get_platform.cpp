#include "corvanta/platform/device/get_platform.h"

#include "corvanta/platform/device/ios_platform.h"

namespace corvanta {

// Creates a new iOS platform object, as a shared pointer, on each call.
std::shared_ptr<Platform> getPlatform() { return std::make_shared<IOSPlatform>(); }

}  // namespace corvanta

#pragma once
// Values fixed when the library is built.
#include <string>

namespace corvanta {

class BuildSettings {
 public:
  // The backend's base URL: the CMake cache setting CORVANTA_BASE_URL.
  static const std::string& baseUrl();
};

}  // namespace corvanta

#pragma once
// Two facts about the device the library runs on, and two colour converters that no platform
// of the library implements.
#include <cstdint>
#include <string>

namespace corvanta {

class Platform {
 public:
  virtual ~Platform() = default;
  // The language code of the current locale, read anew on every call.
  virtual std::string langTag() const = 0;
  // The system name, one blank, the system version.
  virtual std::string name() const = 0;
  virtual std::int32_t hexToInt(std::string hex) const = 0;
  virtual std::string intToHex(std::int32_t color) const = 0;
};

}  // namespace corvanta

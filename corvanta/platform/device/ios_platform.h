#pragma once
// The platform of the device: here the uname() system name and release, and the POSIX locale.
#include <string>

#include "corvanta/models/platform/platform.h"

namespace corvanta {

class IOSPlatform final : public Platform {
 public:
  // Reads the system name and release once.
  IOSPlatform();

  // The language part of LC_ALL, else LC_MESSAGES, else LANG (the first one set and not empty),
  // up to "_", "." or "@"; "en" when none is set or the locale is "C" or "POSIX".
  std::string langTag() const override;
  std::string name() const override { return name_; }
  // Both raise NotImplementedError: this platform has no colour form.
  std::int32_t hexToInt(std::string hex) const override;
  std::string intToHex(std::int32_t color) const override;

 private:
  std::string name_;
};

}  // namespace corvanta

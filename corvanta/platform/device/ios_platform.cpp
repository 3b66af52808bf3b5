/*
 * Supplies device facts: the uname() system name and release, read once at construction, and a
 * language tag taken from the POSIX locale variables on every call.
 */
#include "corvanta/platform/device/ios_platform.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <string_view>

#include "corvanta/core/error/throwable.h"

namespace corvanta {

namespace {

// When uname() fails, the name is a single space.
std::string systemNameAndRelease() {
  utsname info{};
  if (uname(&info) != 0) return " ";
  return std::string(info.sysname) + " " + info.release;
}

}  // namespace

IOSPlatform::IOSPlatform() : name_(systemNameAndRelease()) {}

std::string IOSPlatform::langTag() const {
  std::string_view locale;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  // The tag is cut at the first "_", "." or "@", so "de_DE.UTF-8" gives "de"; with no variable set
  // the view is empty, and the answer is "en".
  std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
  if (language.empty() || language == "C" || language == "POSIX") return "en";
  return std::string(language);
}

std::int32_t IOSPlatform::hexToInt(std::string) const { throw NotImplementedError(); }

std::string IOSPlatform::intToHex(std::int32_t) const { throw NotImplementedError(); }

}  // namespace corvanta

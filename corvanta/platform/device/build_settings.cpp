/*
 * Exposes the backend base URL compiled in from CORVANTA_BASE_URL; the build stops without it.
 */
#include "corvanta/platform/device/build_settings.h"

#ifndef CORVANTA_BASE_URL
#error "CORVANTA_BASE_URL is set by the build"
#endif

namespace corvanta {

const std::string& BuildSettings::baseUrl() {
  static const std::string* value = new std::string(CORVANTA_BASE_URL);
  return *value;
}

}  // namespace corvanta

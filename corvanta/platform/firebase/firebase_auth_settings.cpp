#include "corvanta/platform/firebase/firebase_auth_settings.h"

#include <cstdlib>

namespace corvanta {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

FirebaseAuthSettings FirebaseAuthSettings::fromEnvironment() {
  FirebaseAuthSettings settings;
  settings.apiKey = environment("CORVANTA_FIREBASE_API_KEY");
  if (auto url = environment("CORVANTA_FIREBASE_AUTH_URL"); !url.empty()) settings.identityToolkitUrl = url;
  if (auto url = environment("CORVANTA_FIREBASE_TOKEN_URL"); !url.empty()) settings.secureTokenUrl = url;
  if (auto emulator = environment("FIREBASE_AUTH_EMULATOR_HOST"); !emulator.empty()) {
    return forEmulator(emulator, settings.apiKey);
  }
  return settings;
}

FirebaseAuthSettings FirebaseAuthSettings::forEmulator(const std::string& hostAndPort, std::string apiKey) {
  FirebaseAuthSettings settings;
  settings.apiKey = std::move(apiKey);
  settings.identityToolkitUrl = "http://" + hostAndPort + "/identitytoolkit.googleapis.com/v1";
  settings.secureTokenUrl = "http://" + hostAndPort + "/securetoken.googleapis.com/v1";
  return settings;
}

}  // namespace corvanta

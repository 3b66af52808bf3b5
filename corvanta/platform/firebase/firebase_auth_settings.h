#pragma once
// Where the authentication client sends its requests and with which API key. Read from the host's
// environment; the API key is always a setting, never part of the code.
//
//   CORVANTA_FIREBASE_API_KEY      the project's Web API key (required for every request)
//   CORVANTA_FIREBASE_AUTH_URL     Identity Toolkit base, default https://identitytoolkit.googleapis.com/v1
//   CORVANTA_FIREBASE_TOKEN_URL    Secure Token base, default https://securetoken.googleapis.com/v1
//   FIREBASE_AUTH_EMULATOR_HOST    host:port of a local emulator ("127.0.0.1:9099", "[::1]:9099");
//                                  when set, both bases point at it over plain HTTP (and win over
//                                  the two URLs above)
//
// A value of the wrong form is not guessed at: it is kept as `invalidSetting`, and every request
// of the client fails with that message, which names the setting.
#include <optional>
#include <string>
#include <string_view>

#include "corvanta/data/core/database/user_directories.h"

namespace corvanta {

struct FirebaseAuthSettings {
  std::string apiKey;
  std::string identityToolkitUrl = "https://identitytoolkit.googleapis.com/v1";
  std::string secureTokenUrl = "https://securetoken.googleapis.com/v1";
  // Why the settings cannot be used; absent when they can.
  std::optional<std::string> invalidSetting;

  static FirebaseAuthSettings fromEnvironment(const EnvironmentLookup& env = processEnvironment);
  // Both bases at the emulator listening on `hostAndPort` ("127.0.0.1:9099").
  static FirebaseAuthSettings forEmulator(const std::string& hostAndPort, std::string apiKey);

  // "host:port" with a port of 1..65535; the host a name, an IPv4 address or an IPv6 address in
  // brackets. No scheme, user, path or spaces.
  static bool isHostAndPort(std::string_view value);
  // An absolute http or https URL with a host, without query, fragment or spaces.
  static bool isServiceBase(std::string_view value);
};

}  // namespace corvanta

#pragma once
// Where the authentication client sends its requests and with which API key. Read from the host's
// environment; the API key is always a setting, never part of the code.
//
//   CORVANTA_FIREBASE_API_KEY      the project's Web API key (required for every request)
//   CORVANTA_FIREBASE_AUTH_URL     Identity Toolkit base, default https://identitytoolkit.googleapis.com/v1
//   CORVANTA_FIREBASE_TOKEN_URL    Secure Token base, default https://securetoken.googleapis.com/v1
//   FIREBASE_AUTH_EMULATOR_HOST    host:port of a local emulator; when set, both bases point at it
//                                  over plain HTTP (and win over the two URLs above)
#include <string>

namespace corvanta {

struct FirebaseAuthSettings {
  std::string apiKey;
  std::string identityToolkitUrl = "https://identitytoolkit.googleapis.com/v1";
  std::string secureTokenUrl = "https://securetoken.googleapis.com/v1";

  static FirebaseAuthSettings fromEnvironment();
  // Both bases at the emulator listening on `hostAndPort` ("127.0.0.1:9099").
  static FirebaseAuthSettings forEmulator(const std::string& hostAndPort, std::string apiKey);
};

}  // namespace corvanta

#pragma once
// A credential of an identity provider that Firebase Authentication signs in with: the provider's
// identifier ("google.com", "facebook.com") and the provider's token (a Google ID token, a
// Facebook access token).
#include <string>

namespace corvanta {

struct FirebaseCredential {
  std::string providerId;
  std::string token;
  friend bool operator==(const FirebaseCredential&, const FirebaseCredential&) = default;
};

}  // namespace corvanta

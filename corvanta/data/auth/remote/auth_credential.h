#pragma once
// A Firebase credential handed between a social provider and AuthApi: it wraps the
// authentication client's credential.
#include <cstdint>
#include <string>

#include "corvanta/platform/firebase/firebase_credential.h"

namespace corvanta {

class AuthCredential {
 public:
  explicit AuthCredential(FirebaseCredential ios) : ios_(std::move(ios)) {}

  // The wrapped credential, as the authentication client takes it.
  const FirebaseCredential& ios() const noexcept { return ios_; }
  const std::string& providerId() const noexcept { return ios_.providerId; }

  friend bool operator==(const AuthCredential&, const AuthCredential&) = default;
  std::int32_t hashCode() const noexcept;
  // The provider's token is masked.
  std::string toString() const;

 private:
  FirebaseCredential ios_;
};

}  // namespace corvanta

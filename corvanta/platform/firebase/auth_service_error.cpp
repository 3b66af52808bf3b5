/*
 * Builds an authentication error value that carries the domain, code and description;
 * authServiceError fills in the Auth error domain.
 */
#include "corvanta/platform/firebase/auth_service_error.h"

#include <optional>

#include "corvanta/platform/firebase/auth_error_code.h"

namespace corvanta {

// The base is built first from a copy of description, so moving description into description_
// afterwards leaves the base message intact.
AuthServiceError::AuthServiceError(std::string domain, int code, std::string description)
    : Exception(std::optional<std::string>(description)),
      domain_(std::move(domain)),
      code_(code),
      description_(std::move(description)) {}

std::string AuthServiceError::qualifiedName() const { return "com.ostrelvane.corvanta.sdk.platform.firebase.AuthServiceError"; }

AuthServiceError authServiceError(int code, std::string description) {
  return AuthServiceError(std::string(kAuthErrorDomain), code, std::move(description));
}

}  // namespace corvanta

/*
 * Computes the hash and the text form of AuthCredential, both from the wrapped credential's
 * provider id and token.
 */
#include "corvanta/data/auth/remote/auth_credential.h"

#include "corvanta/core/text/masked_secret.h"
#include "corvanta/core/text/text.h"

namespace corvanta {

std::int32_t AuthCredential::hashCode() const noexcept {
  // Combines as 31 * hash(providerId) + hash(token) in unsigned arithmetic, so overflow wraps.
  return static_cast<std::int32_t>(31u * static_cast<std::uint32_t>(text::hash(ios_.providerId)) +
                                   static_cast<std::uint32_t>(text::hash(ios_.token)));
}

std::string AuthCredential::toString() const {
  // Prints "null" when maskedSecret gives no value.
  return "AuthCredential(providerId=" + ios_.providerId + ", token=" + maskedSecret(ios_.token).value_or("null") + ")";
}

}  // namespace corvanta

#pragma once
// How a secret (a password, an ID token, the upload form's policy and signature) prints in text
// forms: absent as null, empty as empty, anything else as "****", so that printing or logging a
// record, a rule or a validator does not disclose it.
#include <optional>
#include <string>

namespace corvanta {

inline std::optional<std::string> maskedSecret(const std::optional<std::string>& secret) {
  if (!secret || secret->empty()) return secret;
  return std::string("****");
}

}  // namespace corvanta

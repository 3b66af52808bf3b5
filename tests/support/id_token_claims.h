#pragma once
// The claims of an emulator ID token: the emulator signs nothing, so its JWT's payload is read as
// it stands (base64url, no padding). A token of another form gives a discarded JSON value.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace corvanta::testing {

inline nlohmann::json idTokenClaims(const std::string& idToken) {
  const auto first = idToken.find('.');
  const auto second = idToken.find('.', first + 1);
  if (first == std::string::npos || second == std::string::npos) return nlohmann::json::value_t::discarded;
  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string decoded;
  int buffer = 0, bits = 0;
  for (char c : idToken.substr(first + 1, second - first - 1)) {
    const auto value = alphabet.find(c);
    if (value == std::string_view::npos) break;
    buffer = (buffer << 6) | static_cast<int>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      decoded += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return nlohmann::json::parse(decoded, nullptr, false);
}

}  // namespace corvanta::testing

/*
 * Reads the authentication client's settings from the environment and checks their form. The API
 * key is always read. After it, either the emulator host replaces both bases through forEmulator,
 * or the two base URLs are checked in turn. The first malformed value stops the reading and is
 * kept as invalidSetting, with a message that names the variable. All checks are on the text
 * alone: character sets, a port range and a bracketed IPv6 form.
 */
#include "corvanta/platform/firebase/firebase_auth_settings.h"

#include <algorithm>
#include <cctype>

namespace corvanta {
namespace {

// The cast to unsigned char keeps isalnum defined for bytes above 127.
bool isNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_';
}

// At most five digits are checked before stoi, so stoi cannot overflow. "0" and "65536" are still
// refused by the range check.
bool isPort(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return false;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  const int port = std::stoi(std::string(digits));
  return port >= 1 && port <= 65535;
}

bool isHost(std::string_view host) {
  // For "[::1]" the inner "::1" must hold a colon and only hex digits, colons and dots. "[]" is
  // too short for this branch and fails the name check.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    const std::string_view inner = host.substr(1, host.size() - 2);
    return inner.find(':') != std::string_view::npos &&
           std::all_of(inner.begin(), inner.end(), [](char c) {
             return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
           });
  }
  // Host names and IPv4 addresses pass the same character check, of at most 253 characters.
  return !host.empty() && host.size() <= 253 && std::all_of(host.begin(), host.end(), isNameCharacter);
}

// Only the text is lowered, so the prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char p, char t) { return std::tolower(static_cast<unsigned char>(t)) == p; });
}

// The base without trailing slashes, so that "/accounts:signUp" joins it cleanly.
std::string withoutTrailingSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

bool FirebaseAuthSettings::isHostAndPort(std::string_view value) {
  // The last colon splits the value, so "[::1]:9099" gives "[::1]" and "9099".
  const auto colon = value.rfind(':');
  if (colon == std::string_view::npos) return false;
  return isHost(value.substr(0, colon)) && isPort(value.substr(colon + 1));
}

bool FirebaseAuthSettings::isServiceBase(std::string_view value) {
  std::string_view rest;
  if (startsWithNoCase(value, "https://")) {
    rest = value.substr(8);
  } else if (startsWithNoCase(value, "http://")) {
    rest = value.substr(7);
  } else {
    return false;
  }
  // The whole value is scanned, so a space, a control byte, "?", "#", "@" or "\" anywhere refuses
  // it.
  if (std::any_of(value.begin(), value.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == 0x7f || c == '?' || c == '#' || c == '@' || c == '\\';
      })) {
    return false;
  }
  const std::string_view authority = rest.substr(0, rest.find('/'));
  return isHost(authority) || isHostAndPort(authority);
}

FirebaseAuthSettings FirebaseAuthSettings::fromEnvironment(const EnvironmentLookup& env) {
  FirebaseAuthSettings settings;
  settings.apiKey = env("CORVANTA_FIREBASE_API_KEY").value_or("");
  // When the emulator host is set, the two URL variables are never read.
  if (auto emulator = env("FIREBASE_AUTH_EMULATOR_HOST"); emulator && !emulator->empty()) {
    if (!isHostAndPort(*emulator)) {
      settings.invalidSetting =
          "FIREBASE_AUTH_EMULATOR_HOST must be host:port (such as 127.0.0.1:9099 or [::1]:9099), without a "
          "scheme or a path";
      return settings;
    }
    return forEmulator(*emulator, settings.apiKey);
  }
  const struct {
    const char* name;
    std::string* base;
  } urls[] = {{"CORVANTA_FIREBASE_AUTH_URL", &settings.identityToolkitUrl},
              {"CORVANTA_FIREBASE_TOKEN_URL", &settings.secureTokenUrl}};
  // The auth URL is checked first; if it is bad, the token URL is left unread.
  for (const auto& url : urls) {
    auto value = env(url.name);
    if (!value || value->empty()) continue;
    if (!isServiceBase(*value)) {
      // The base still holds its default, which is the setting's own example.
      settings.invalidSetting = std::string(url.name) + " must be an absolute http or https URL (such as " +
                                *url.base + "), without a query or a fragment";
      return settings;
    }
    *url.base = withoutTrailingSlashes(*value);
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

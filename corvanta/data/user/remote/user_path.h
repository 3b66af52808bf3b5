#pragma once
// The typed route of the backend's "user" resource: no fields, no parameters, no query; the
// client resolves its one path segment against the base URL.
#include <string_view>

namespace corvanta {

struct UserPath {
  static constexpr std::string_view kSerialName = "user";
  static constexpr std::string_view kPath = "user";
  friend bool operator==(const UserPath&, const UserPath&) = default;
};

}  // namespace corvanta

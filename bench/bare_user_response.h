#pragma once
// The backend's "user" answer decoded by hand with nlohmann::json into the library's own
// UserResponse: the typed decode a bare side owes to compare equal work with the client. The same
// fields are required and the same ones optional; a body that does not fit throws.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "corvanta/models/remote/user/fields.h"
#include "corvanta/models/remote/user/post_url.h"
#include "corvanta/models/remote/user/remote_type.h"
#include "corvanta/models/remote/user/user.h"
#include "corvanta/models/remote/user/user_response.h"

namespace corvanta::bench {

inline UserResponse bareUserResponse(std::string_view body) {
  const nlohmann::json answer = nlohmann::json::parse(body);
  const nlohmann::json& postUrl = answer.at("post_url");
  const nlohmann::json& fields = postUrl.at("fields");
  const nlohmann::json& user = answer.at("user");
  auto optionalText = [&](const char* name) -> std::optional<std::string> {
    auto found = user.find(name);
    if (found == user.end() || found->is_null()) return std::nullopt;
    return found->get<std::string>();
  };
  std::optional<std::int32_t> id;
  if (auto found = user.find("id"); found != user.end() && !found->is_null()) id = found->get<std::int32_t>();
  std::optional<RemoteType> type;
  if (auto found = user.find("user_type"); found != user.end() && !found->is_null()) {
    const auto& name = found->get_ref<const std::string&>();
    if (name == "premium") {
      type = RemoteType::PREMIUM;
    } else if (name == "regular") {
      type = RemoteType::REGULAR;
    } else {
      throw std::runtime_error("unknown user_type " + name);
    }
  }
  Fields form(fields.at("AWSAccessKeyId").get<std::string>(), fields.at("key").get<std::string>(),
              fields.at("policy").get<std::string>(), fields.at("signature").get<std::string>());
  return UserResponse(PostUrl(std::move(form), postUrl.at("url").get<std::string>()),
                      answer.at("read_url").get<std::string>(),
                      User(user.at("email").get<std::string>(), user.at("enable_notifications").get<bool>(), id,
                           user.at("name").get<std::string>(), user.at("profile_picture").get<std::string>(),
                           optionalText("push_id"), type));
}

}  // namespace corvanta::bench

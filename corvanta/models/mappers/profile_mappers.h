#pragma once
// Conversions between the cached row and the other records. The row belongs to the storage layer,
// which builds on this one, so these stay inline: the models library itself never links against it.
#include <optional>
#include <string>

#include "corvanta/database/profile.h"
#include "corvanta/models/mappers/type_mappers.h"
#include "corvanta/models/remote/user/user_response.h"
#include "corvanta/models/ui/user/user_ui.h"

namespace corvanta {

// The row for an answer: only the user is read; its id, the upload form and the read URL are dropped.
inline Profile toProfile(const UserResponse& response) {
  const User& user = response.user();
  return Profile(user.email(), user.name(), user.enableNotifications(), user.profilePicture(), user.pushId(),
                 user.userType() ? toLocalType(*user.userType()) : LocalType::REGULAR);
}

// The row for a display record: the picture is the upload form's key, absent without picture data.
inline Profile toProfile(const UserUi& userUi) {
  return Profile(userUi.email(), userUi.name(), userUi.notificationsEnabled(),
                 userUi.pictureData() ? std::optional<std::string>(userUi.pictureData()->key()) : std::nullopt,
                 userUi.pushId(), toLocalType(userUi.type()));
}

// The answer rebuilt from a cached row when the backend cannot be reached: an empty upload form
// and empty URLs, no id, and the empty text for a name, picture or push identifier the row lacks.
inline UserResponse toUserRemote(const Profile& profile) {
  return UserResponse(PostUrl(Fields("", "", "", ""), ""), "",
                      User(profile.email(), profile.notificationsEnabled(), std::nullopt, profile.name().value_or(""),
                           profile.profilePicture().value_or(""), profile.pushId().value_or(""),
                           toRemoteType(profile.type())));
}

// The display record of a cached row: no picture data; an absent name becomes the empty text, an
// absent push identifier stays absent.
inline UserUi toUserUi(const Profile& profile, bool isEmailVerified) {
  return UserUi(profile.name().value_or(""), profile.email(), profile.notificationsEnabled(), std::nullopt,
                toType(profile.type()), profile.pushId(), isEmailVerified);
}

}  // namespace corvanta

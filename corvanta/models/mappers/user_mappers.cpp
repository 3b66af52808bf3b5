/*
 * Builds the display record from a backend answer, and the update body from a display record,
 * using the type mappers for the account type.
 */
#include "corvanta/models/mappers/user_mappers.h"

#include "corvanta/models/mappers/type_mappers.h"

namespace corvanta {

// Always fills pictureData, even when the answer's form texts and URLs are empty. That is the case
// for an answer that toUserRemote(Profile) rebuilds from a cached row.
UserUi toUserUi(const UserResponse& response, bool isEmailVerified) {
  const User& user = response.user();
  const PostUrl& postUrl = response.postUrl();
  const Fields& fields = postUrl.fields();
  return UserUi(user.name(), user.email(), user.enableNotifications(),
                PictureData(response.readUrl(), postUrl.url(), fields.key(), fields.awsAccessKeyId(),
                            fields.policy(), fields.signature()),
                user.userType() ? toType(*user.userType()) : Type::Regular, user.pushId(), isEmailVerified);
}

User toUserRemote(const UserUi& userUi) {
  return User(userUi.email(), userUi.notificationsEnabled(), std::nullopt, userUi.name(),
              userUi.pictureData() ? userUi.pictureData()->key() : std::string(), userUi.pushId(),
              toRemoteType(userUi.type()));
}

}  // namespace corvanta

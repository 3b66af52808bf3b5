/*
 * Holds the backend's user as an immutable value; either constructor builds it, and the accessors
 * return references to the stored fields. The mappers read it from a UserResponse and build it as
 * the update body. Equality, hash, the text form and the serializer with the wire names are in
 * user_records.cpp.
 */
#pragma once
// The user as the backend holds it; also the body of the profile update.
#include <cstdint>
#include <optional>
#include <string>

#include "corvanta/data/core/json/serializer.h"
#include "corvanta/models/remote/user/remote_type.h"

namespace corvanta {

class User {
 public:
  static constexpr std::string_view kSerialName = "com.ostrelvane.corvanta.sdk.models.remote.user.User";

  // Every text is moved in and none is validated, so an empty email or name is accepted.
  User(std::string email, bool enableNotifications, std::optional<std::int32_t> id, std::string name,
       std::string profilePicture, std::optional<std::string> pushId = std::nullopt,
       std::optional<RemoteType> userType = std::nullopt)
      : email_(std::move(email)),
        enableNotifications_(enableNotifications),
        id_(id),
        name_(std::move(name)),
        profilePicture_(std::move(profilePicture)),
        pushId_(std::move(pushId)),
        userType_(userType) {}
  // `id`, `pushId` and `userType` left out are absent (the library never fills `id` itself).
  User(std::string email, bool enableNotifications, std::string name, std::string profilePicture,
       std::optional<std::string> pushId = std::nullopt, std::optional<RemoteType> userType = std::nullopt)
      : User(std::move(email), enableNotifications, std::nullopt, std::move(name), std::move(profilePicture),
             std::move(pushId), userType) {}

  const std::string& email() const noexcept { return email_; }
  bool enableNotifications() const noexcept { return enableNotifications_; }
  // Left absent by every User that the shown mappers build.
  const std::optional<std::int32_t>& id() const noexcept { return id_; }
  const std::string& name() const noexcept { return name_; }
  // A plain text, not optional: toUserRemote(Profile) puts the empty text here when the cached row
  // has no picture.
  const std::string& profilePicture() const noexcept { return profilePicture_; }
  // An absent value stays absent through toProfile and toUserUi.
  const std::optional<std::string>& pushId() const noexcept { return pushId_; }
  // Optional here, but both toUserUi(UserResponse) and toProfile(UserResponse) turn an absent type
  // into the regular entry.
  const std::optional<RemoteType>& userType() const noexcept { return userType_; }

  // All seven fields must be given; nothing is taken from the receiver.
  User copy(std::string email, bool enableNotifications, std::optional<std::int32_t> id, std::string name,
            std::string profilePicture, std::optional<std::string> pushId, std::optional<RemoteType> userType) const {
    return User(std::move(email), enableNotifications, id, std::move(name), std::move(profilePicture),
                std::move(pushId), userType);
  }

  // Hashes the same seven fields that operator== compares.
  std::int32_t hashCode() const noexcept;
  std::string toString() const;
  friend bool operator==(const User& a, const User& b);

  // The wire names are email, enable_notifications, id, name, profile_picture, push_id and
  // user_type. Of these, id, push_id and user_type are optional elements that default to absent.
  static const json::Serializer<User>& serializer();

 private:
  std::string email_;
  bool enableNotifications_;
  std::optional<std::int32_t> id_;
  std::string name_;
  std::string profilePicture_;
  std::optional<std::string> pushId_;
  // The library always sets this when it builds a body; only a parsed answer may lack it.
  std::optional<RemoteType> userType_;
};

}  // namespace corvanta

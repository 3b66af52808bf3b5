/*
 * Holds the profile as the host shows it, an immutable value built either from a backend answer or
 * from a cached row. Built from an answer, pictureData is always present. Built from a cached row,
 * pictureData is absent and the name may be the empty text. toUserRemote and toProfile turn it
 * back into the update body and the cached row, keeping only the picture key.
 */
#pragma once
// The signed-in user's profile as shown by the host.
#include <cstdint>
#include <optional>
#include <string>

#include "corvanta/models/ui/user/picture_data.h"
#include "corvanta/models/ui/user/type.h"

namespace corvanta {

class UserUi {
 public:
  // isEmailVerified is not in any backend or cached record; every mapper that builds a UserUi
  // takes it as a parameter.
  UserUi(std::string name, std::string email, bool notificationsEnabled, std::optional<PictureData> pictureData,
         Type type, std::optional<std::string> pushId, bool isEmailVerified)
      : name_(std::move(name)),
        email_(std::move(email)),
        notificationsEnabled_(notificationsEnabled),
        pictureData_(std::move(pictureData)),
        type_(type),
        pushId_(std::move(pushId)),
        isEmailVerified_(isEmailVerified) {}

  const std::string& name() const noexcept { return name_; }
  const std::string& email() const noexcept { return email_; }
  bool notificationsEnabled() const noexcept { return notificationsEnabled_; }
  // Absent for a profile rebuilt from the cache. toUserRemote then sends the empty text as the
  // picture, and toProfile stores no picture.
  const std::optional<PictureData>& pictureData() const noexcept { return pictureData_; }
  Type type() const noexcept { return type_; }
  // Carried through unchanged: absent at the source stays absent.
  const std::optional<std::string>& pushId() const noexcept { return pushId_; }
  bool isEmailVerified() const noexcept { return isEmailVerified_; }

  UserUi copy(std::string name, std::string email, bool notificationsEnabled, std::optional<PictureData> pictureData,
              Type type, std::optional<std::string> pushId, bool isEmailVerified) const {
    return UserUi(std::move(name), std::move(email), notificationsEnabled, std::move(pictureData), type,
                  std::move(pushId), isEmailVerified);
  }

  std::int32_t hashCode() const noexcept;
  std::string toString() const;
  friend bool operator==(const UserUi& a, const UserUi& b);

 private:
  std::string name_;
  std::string email_;
  bool notificationsEnabled_;
  std::optional<PictureData> pictureData_;
  Type type_;
  std::optional<std::string> pushId_;
  bool isEmailVerified_;
};

}  // namespace corvanta

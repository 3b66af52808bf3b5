/*
 * Gives Profile value semantics: the hash and equality both cover all six fields, and toString
 * lists them in column order.
 */
#include "corvanta/database/profile.h"

#include "corvanta/core/model/value.h"
#include "corvanta/models/text_equality.h"

namespace corvanta {

std::int32_t Profile::hashCode() const noexcept {
  return hashFields(email_, name_, notificationsEnabled_, profilePicture_, pushId_, type_);
}

std::string Profile::toString() const {
  RecordText text("Profile");
  text.field("email", email_)
      .field("name", name_)
      .field("notificationsEnabled", notificationsEnabled_)
      .field("profilePicture", profilePicture_)
      .field("pushId", pushId_)
      .field("type", type_);
  return std::move(text).str();
}

bool operator==(const Profile& a, const Profile& b) {
  // Text fields are compared through sameText while hashCode hashes the fields directly, so a
  // change to sameText must still give equal profiles the same hash.
  return sameText(a.email_, b.email_) && sameText(a.name_, b.name_) &&
         a.notificationsEnabled_ == b.notificationsEnabled_ && sameText(a.profilePicture_, b.profilePicture_) &&
         sameText(a.pushId_, b.pushId_) && a.type_ == b.type_;
}

}  // namespace corvanta

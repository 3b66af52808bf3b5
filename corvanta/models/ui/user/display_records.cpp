// Equality, hash and text forms of the display records.
#include "corvanta/core/model/value.h"
#include "corvanta/core/text/masked_secret.h"
#include "corvanta/models/text_equality.h"
#include "corvanta/models/ui/user/picture_data.h"
#include "corvanta/models/ui/user/user_ui.h"

namespace corvanta {

// Hashes the same six fields that operator== compares. The masking in toString does not affect the
// hash, which uses the real policy and signature.
std::int32_t PictureData::hashCode() const noexcept {
  return hashFields(readUrl_, postUrl_, key_, awsAccessKeyId_, policy_, signature_);
}

std::string PictureData::toString() const {
  RecordText text("PictureData");
  text.field("readUrl", readUrl_)
      .field("postUrl", postUrl_)
      .field("key", key_)
      .field("awsAccessKeyId", awsAccessKeyId_)
      .field("policy", maskedSecret(policy_))  // the signed upload grant, as in Fields
      .field("signature", maskedSecret(signature_));
  return std::move(text).str();
}

// Every text compares through sameText, by UTF-16 code units, so two pictures are equal only if
// all six texts match.
bool operator==(const PictureData& a, const PictureData& b) {
  return sameText(a.readUrl_, b.readUrl_) && sameText(a.postUrl_, b.postUrl_) && sameText(a.key_, b.key_) &&
         sameText(a.awsAccessKeyId_, b.awsAccessKeyId_) && sameText(a.policy_, b.policy_) &&
         sameText(a.signature_, b.signature_);
}

// Includes isEmailVerified, so the same profile with a different verification flag hashes and
// compares as different.
std::int32_t UserUi::hashCode() const noexcept {
  return hashFields(name_, email_, notificationsEnabled_, pictureData_, type_, pushId_, isEmailVerified_);
}

std::string UserUi::toString() const {
  RecordText text("UserUi");
  text.field("name", name_)
      .field("email", email_)
      .field("notificationsEnabled", notificationsEnabled_)
      .field("pictureData", pictureData_)
      .field("type", type_)
      .field("pushId", pushId_)
      .field("isEmailVerified", isEmailVerified_);
  return std::move(text).str();
}

bool operator==(const UserUi& a, const UserUi& b) {
  // pictureData_ uses std::optional equality: an absent value equals only an absent one, and two
  // present values compare through PictureData's operator==. type_ compares entries.
  return sameText(a.name_, b.name_) && sameText(a.email_, b.email_) &&
         a.notificationsEnabled_ == b.notificationsEnabled_ && a.pictureData_ == b.pictureData_ &&
         a.type_ == b.type_ && sameText(a.pushId_, b.pushId_) && a.isEmailVerified_ == b.isEmailVerified_;
}

}  // namespace corvanta

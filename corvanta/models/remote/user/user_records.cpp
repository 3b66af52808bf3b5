// Equality, hash, text forms and serializers of the wire records.
#include "corvanta/core/model/value.h"
#include "corvanta/core/no_destroy.h"
#include "corvanta/core/text/masked_secret.h"
#include "corvanta/data/core/json/record_serializer.h"
#include "corvanta/models/remote/user/fields.h"
#include "corvanta/models/remote/user/post_url.h"
#include "corvanta/models/remote/user/user.h"
#include "corvanta/models/remote/user/user_response.h"
#include "corvanta/models/text_equality.h"

namespace corvanta {

// ---- Fields ---------------------------------------------------------------------------------

std::int32_t Fields::hashCode() const noexcept { return hashFields(awsAccessKeyId_, key_, policy_, signature_); }

std::string Fields::toString() const {
  RecordText text("Fields");
  // The policy and its signature are a signed upload grant: a credential, masked like a password.
  text.field("awsAccessKeyId", awsAccessKeyId_)
      .field("key", key_)
      .field("policy", maskedSecret(policy_))
      .field("signature", maskedSecret(signature_));
  return std::move(text).str();
}

// Every text compares through sameText, that is by UTF-16 code units, not with std::string's
// operator==.
bool operator==(const Fields& a, const Fields& b) {
  return sameText(a.awsAccessKeyId_, b.awsAccessKeyId_) && sameText(a.key_, b.key_) &&
         sameText(a.policy_, b.policy_) && sameText(a.signature_, b.signature_);
}

const json::Serializer<Fields>& Fields::serializer() {
  // Built on the first call and kept for the life of the process. The wire name "AWSAccessKeyId"
  // differs from the accessor's name, and all four elements are required.
  static const NoDestroy instance(json::makeRecordSerializer<Fields>(
      std::string(kSerialName), json::requiredElement("AWSAccessKeyId", &Fields::awsAccessKeyId),
      json::requiredElement("key", &Fields::key), json::requiredElement("policy", &Fields::policy),
      json::requiredElement("signature", &Fields::signature)));
  return *instance;
}

// ---- PostUrl --------------------------------------------------------------------------------

std::int32_t PostUrl::hashCode() const noexcept { return hashFields(fields_, url_); }

// The four form fields appear through Fields' own text form, next to the url.
std::string PostUrl::toString() const {
  RecordText text("PostUrl");
  text.field("fields", fields_).field("url", url_);
  return std::move(text).str();
}

// The nested Fields compare with their own operator==, so their texts also compare by code units.
bool operator==(const PostUrl& a, const PostUrl& b) { return a.fields_ == b.fields_ && sameText(a.url_, b.url_); }

const json::Serializer<PostUrl>& PostUrl::serializer() {
  static const NoDestroy instance(json::makeRecordSerializer<PostUrl>(
      std::string(kSerialName), json::requiredElement("fields", &PostUrl::fields),
      json::requiredElement("url", &PostUrl::url)));
  return *instance;
}

// ---- User -----------------------------------------------------------------------------------

std::int32_t User::hashCode() const noexcept {
  // Hashes exactly the fields that operator== compares, so two equal users give the same hash.
  return hashFields(email_, enableNotifications_, id_, name_, profilePicture_, pushId_, userType_);
}

std::string User::toString() const {
  RecordText text("User");
  text.field("email", email_)
      .field("enableNotifications", enableNotifications_)
      .field("id", id_)
      .field("name", name_)
      .field("profilePicture", profilePicture_)
      .field("pushId", pushId_)
      .field("userType", userType_);
  return std::move(text).str();
}

bool operator==(const User& a, const User& b) {
  // id and userType use plain std::optional equality: two absent values are equal, and an absent
  // value never equals a present one. pushId uses sameText, so an absent value never equals the
  // empty text.
  return sameText(a.email_, b.email_) && a.enableNotifications_ == b.enableNotifications_ && a.id_ == b.id_ &&
         sameText(a.name_, b.name_) && sameText(a.profilePicture_, b.profilePicture_) &&
         sameText(a.pushId_, b.pushId_) && a.userType_ == b.userType_;
}

const json::Serializer<User>& User::serializer() {
  // Only the snake_case names appear on the wire. id, push_id and user_type are optional elements
  // that default to absent, so an answer without them reads those fields as absent; the other four
  // are required.
  static const NoDestroy instance(json::makeRecordSerializer<User>(
      std::string(kSerialName), json::requiredElement("email", &User::email),
      json::requiredElement("enable_notifications", &User::enableNotifications),
      json::optionalElement("id", &User::id, std::nullopt), json::requiredElement("name", &User::name),
      json::requiredElement("profile_picture", &User::profilePicture),
      json::optionalElement("push_id", &User::pushId, std::nullopt),
      json::optionalElement("user_type", &User::userType, std::nullopt)));
  return *instance;
}

// ---- UserResponse ---------------------------------------------------------------------------

std::int32_t UserResponse::hashCode() const noexcept { return hashFields(postUrl_, readUrl_, user_); }

std::string UserResponse::toString() const {
  RecordText text("UserResponse");
  text.field("postUrl", postUrl_).field("readUrl", readUrl_).field("user", user_);
  return std::move(text).str();
}

bool operator==(const UserResponse& a, const UserResponse& b) {
  // postUrl_ and user_ use their own operators, so the whole nested tree compares field by field.
  // A rebuilt offline answer differs from a live one, even for the same user.
  return a.postUrl_ == b.postUrl_ && sameText(a.readUrl_, b.readUrl_) && a.user_ == b.user_;
}

const json::Serializer<UserResponse>& UserResponse::serializer() {
  // The wire names are post_url, read_url and user, all required. The nested post_url and user are
  // records with their own wire names.
  static const NoDestroy instance(json::makeRecordSerializer<UserResponse>(
      std::string(kSerialName), json::requiredElement("post_url", &UserResponse::postUrl),
      json::requiredElement("read_url", &UserResponse::readUrl), json::requiredElement("user", &UserResponse::user)));
  return *instance;
}

}  // namespace corvanta

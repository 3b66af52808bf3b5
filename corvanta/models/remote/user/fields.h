/*
 * Holds the four texts of the upload form as an immutable value. Equality, hash, the text form
 * (with policy and signature masked) and the JSON serializer are defined in user_records.cpp. From
 * there the form reaches the display record through toUserUi(UserResponse).
 */
#pragma once
// The form fields of a presigned browser-form upload of the profile picture.
#include <cstdint>
#include <string>

#include "corvanta/data/core/json/serializer.h"

namespace corvanta {

class Fields {
 public:
  static constexpr std::string_view kSerialName = "com.ostrelvane.corvanta.sdk.models.remote.user.Fields";

  // No text is checked, so empty texts are accepted; toUserRemote(Profile) builds a form of four
  // empty texts.
  Fields(std::string awsAccessKeyId, std::string key, std::string policy, std::string signature)
      : awsAccessKeyId_(std::move(awsAccessKeyId)),
        key_(std::move(key)),
        policy_(std::move(policy)),
        signature_(std::move(signature)) {}

  const std::string& awsAccessKeyId() const noexcept { return awsAccessKeyId_; }
  const std::string& key() const noexcept { return key_; }
  const std::string& policy() const noexcept { return policy_; }
  const std::string& signature() const noexcept { return signature_; }

  // Every field must be given; none is taken from the receiver.
  Fields copy(std::string awsAccessKeyId, std::string key, std::string policy, std::string signature) const {
    return Fields(std::move(awsAccessKeyId), std::move(key), std::move(policy), std::move(signature));
  }

  std::int32_t hashCode() const noexcept;
  std::string toString() const;
  friend bool operator==(const Fields& a, const Fields& b);

  // On the wire, the access key id is the element "AWSAccessKeyId"; the other three elements keep
  // their names.
  static const json::Serializer<Fields>& serializer();

 private:
  std::string awsAccessKeyId_;
  std::string key_;
  std::string policy_;
  std::string signature_;
};

}  // namespace corvanta

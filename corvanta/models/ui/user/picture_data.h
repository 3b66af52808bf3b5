/*
 * Holds the display form of the picture: the read URL plus the upload form, flattened.
 * toUserUi(UserResponse) fills it from the answer's readUrl, the PostUrl url and the Fields.
 * toUserRemote and toProfile(UserUi) take back only its key, as the picture. Equality, hash and
 * the text form, which masks policy and signature, are in display_records.cpp.
 */
#pragma once
// Where the profile picture is read, and the presigned form through which the host uploads a new one.
#include <cstdint>
#include <string>

namespace corvanta {

class PictureData {
 public:
  // The argument order differs from the Fields constructor: here key comes before awsAccessKeyId.
  // Positional arguments copied from one constructor to the other would swap those two without any
  // error.
  PictureData(std::string readUrl, std::string postUrl, std::string key, std::string awsAccessKeyId,
              std::string policy, std::string signature)
      : readUrl_(std::move(readUrl)),
        postUrl_(std::move(postUrl)),
        key_(std::move(key)),
        awsAccessKeyId_(std::move(awsAccessKeyId)),
        policy_(std::move(policy)),
        signature_(std::move(signature)) {}

  const std::string& readUrl() const noexcept { return readUrl_; }
  const std::string& postUrl() const noexcept { return postUrl_; }
  // The only field that goes back to the backend and to the cache, as the picture.
  const std::string& key() const noexcept { return key_; }
  const std::string& awsAccessKeyId() const noexcept { return awsAccessKeyId_; }
  const std::string& policy() const noexcept { return policy_; }
  const std::string& signature() const noexcept { return signature_; }

  // All six texts must be given; none is taken from the receiver.
  PictureData copy(std::string readUrl, std::string postUrl, std::string key, std::string awsAccessKeyId,
                   std::string policy, std::string signature) const {
    return PictureData(std::move(readUrl), std::move(postUrl), std::move(key), std::move(awsAccessKeyId),
                       std::move(policy), std::move(signature));
  }

  std::int32_t hashCode() const noexcept;
  std::string toString() const;
  friend bool operator==(const PictureData& a, const PictureData& b);

 private:
  std::string readUrl_;
  std::string postUrl_;
  std::string key_;
  std::string awsAccessKeyId_;
  std::string policy_;
  std::string signature_;
};

}  // namespace corvanta

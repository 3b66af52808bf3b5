/*
 * Holds the backend's answer as an immutable value of three parts. toUserUi and toProfile read it,
 * and toUserRemote(Profile) rebuilds one, with an empty form and empty URLs, from a cached row
 * when the backend cannot be reached. Equality, hash, the text form and the serializer are defined
 * with the other wire records.
 */
#pragma once
// The backend's answer on the "user" resource: the picture upload form, the picture's read
// address and the user.
#include <cstdint>
#include <string>

#include "corvanta/data/core/json/serializer.h"
#include "corvanta/models/remote/user/post_url.h"
#include "corvanta/models/remote/user/user.h"

namespace corvanta {

class UserResponse {
 public:
  static constexpr std::string_view kSerialName = "com.ostrelvane.corvanta.sdk.models.remote.user.UserResponse";

  UserResponse(PostUrl postUrl, std::string readUrl, User user)
      : postUrl_(std::move(postUrl)), readUrl_(std::move(readUrl)), user_(std::move(user)) {}

  const PostUrl& postUrl() const noexcept { return postUrl_; }
  // The empty text in an answer rebuilt from a cached row.
  const std::string& readUrl() const noexcept { return readUrl_; }
  const User& user() const noexcept { return user_; }

  // All three parts must be given; none is taken from the receiver.
  UserResponse copy(PostUrl postUrl, std::string readUrl, User user) const {
    return UserResponse(std::move(postUrl), std::move(readUrl), std::move(user));
  }

  std::int32_t hashCode() const noexcept;
  std::string toString() const;
  friend bool operator==(const UserResponse& a, const UserResponse& b);

  static const json::Serializer<UserResponse>& serializer();

 private:
  PostUrl postUrl_;
  std::string readUrl_;
  User user_;
};

}  // namespace corvanta

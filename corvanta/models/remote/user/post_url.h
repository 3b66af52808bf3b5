#pragma once
// The upload target of the profile picture: the form fields and the address they are posted to.
#include <cstdint>
#include <string>

#include "corvanta/data/core/json/serializer.h"
#include "corvanta/models/remote/user/fields.h"

namespace corvanta {

class PostUrl {
 public:
  static constexpr std::string_view kSerialName = "com.ostrelvane.corvanta.sdk.models.remote.user.PostUrl";

  PostUrl(Fields fields, std::string url) : fields_(std::move(fields)), url_(std::move(url)) {}

  const Fields& fields() const noexcept { return fields_; }
  const std::string& url() const noexcept { return url_; }

  PostUrl copy(Fields fields, std::string url) const { return PostUrl(std::move(fields), std::move(url)); }

  std::int32_t hashCode() const noexcept;
  std::string toString() const;
  friend bool operator==(const PostUrl& a, const PostUrl& b);

  static const json::Serializer<PostUrl>& serializer();

 private:
  Fields fields_;
  std::string url_;
};

}  // namespace corvanta

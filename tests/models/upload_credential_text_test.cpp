// The upload form's policy and signature are a signed grant to write to the bucket: every text form
// that holds them, however deeply, shows them as "****" while the getters keep the values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "corvanta/core/model/result_state.h"
#include "corvanta/models/mappers/user_mappers.h"
#include "corvanta/models/remote/user/user_response.h"
#include "corvanta/models/ui/user/user_ui.h"

namespace corvanta {
namespace {

const Fields kFields("AKIA", "k/1", "eyJwb2xpY3k", "c2lnbmVk");
const UserResponse kResponse(PostUrl(kFields, "https://up"), "https://read", User("a@b.c", true, "Ann", "pic.png"));
const PictureData kPicture("https://read", "https://up", "k/1", "AKIA", "eyJwb2xpY3k", "c2lnbmVk");

TEST(UploadCredentialTextTest, EveryTextFormHoldingTheFormMasksPolicyAndSignature) {
  struct Case {
    const char* record;
    std::function<std::string()> text;
    std::string shows;  // the record's own part of the text
  };
  const std::string maskedFields = "Fields(awsAccessKeyId=AKIA, key=k/1, policy=****, signature=****)";
  const std::string maskedPicture =
      "PictureData(readUrl=https://read, postUrl=https://up, key=k/1, awsAccessKeyId=AKIA, policy=****, "
      "signature=****)";
  const std::vector<Case> cases = {
      {"Fields", [] { return kFields.toString(); }, maskedFields},
      {"Fields, empty values stay empty", [] { return Fields("", "", "", "").toString(); },
       "Fields(awsAccessKeyId=, key=, policy=, signature=)"},
      {"PostUrl", [] { return PostUrl(kFields, "https://up").toString(); },
       "PostUrl(fields=" + maskedFields + ", url=https://up)"},
      {"UserResponse", [] { return kResponse.toString(); }, "UserResponse(postUrl=PostUrl(fields=" + maskedFields},
      {"PictureData", [] { return kPicture.toString(); }, maskedPicture},
      {"UserUi mapped from the backend's answer", [] { return toUserUi(kResponse, false).toString(); },
       "pictureData=" + maskedPicture},
      {"a success item holding the UserUi",
       [] { return ResultState<UserUi>::success(toUserUi(kResponse, false)).toString(); },
       "pictureData=" + maskedPicture},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    const std::string text = c.text();
    EXPECT_NE(text.find(c.shows), std::string::npos) << text;
    EXPECT_EQ(text.find("eyJwb2xpY3k"), std::string::npos) << text;
    EXPECT_EQ(text.find("c2lnbmVk"), std::string::npos) << text;
  }
}

TEST(UploadCredentialTextTest, GettersAndEqualityStillUseTheValues) {
  const PictureData picture = toUserUi(kResponse, false).pictureData().value();
  EXPECT_EQ(picture.policy(), "eyJwb2xpY3k");
  EXPECT_EQ(picture.signature(), "c2lnbmVk");
  // Two forms that differ only in the masked values print alike but are not equal.
  const Fields other("AKIA", "k/1", "eyJwb2xpY3k", "other");
  EXPECT_EQ(other.toString(), kFields.toString());
  EXPECT_NE(other, kFields);
}

}  // namespace
}  // namespace corvanta

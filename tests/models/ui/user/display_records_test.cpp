/*
 * Tests the display records UserUi and PictureData and the display Type enumeration: text forms,
 * equality over every field, hash codes, entries and names. Absent picture data and picture data
 * of six empty texts are distinct values, as are an absent push identifier and an empty one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "corvanta/core/text/text.h"
#include "corvanta/models/ui/user/user_ui.h"

namespace corvanta {
namespace {

PictureData picture() { return PictureData("https://read", "https://up", "k/1", "AKIA", "pol", "sig"); }
PictureData emptyPicture() { return PictureData("", "", "", "", "", ""); }

// Name, email, notifications and Premium type are fixed, so each test varies only picture data,
// push identifier and the verified flag.
UserUi userUi(std::optional<PictureData> pictureData, std::optional<std::string> pushId, bool verified = false) {
  return UserUi("Ann", "a@b.c", true, std::move(pictureData), Type::Premium, std::move(pushId), verified);
}

// Absent picture data and push identifier print as null.
TEST(DisplayRecordsTest, TextForms) {
  EXPECT_EQ(userUi(std::nullopt, std::nullopt).toString(),
            "UserUi(name=Ann, email=a@b.c, notificationsEnabled=true, pictureData=null, type=Premium, pushId=null, "
            "isEmailVerified=false)");
  // The display record shows its upload form, the policy and signature masked.
  EXPECT_EQ(userUi(picture(), "p", true).toString(),
            "UserUi(name=Ann, email=a@b.c, notificationsEnabled=true, pictureData=PictureData(readUrl=https://read, "
            "postUrl=https://up, key=k/1, awsAccessKeyId=AKIA, policy=****, signature=****), type=Premium, pushId=p, "
            "isEmailVerified=true)");
}

// Each copy changes one field: the type, the notifications flag, or the picture's key through
// PictureData's own copy.
TEST(DisplayRecordsTest, EqualityComparesEveryField) {
  const UserUi base = userUi(picture(), "p");
  EXPECT_EQ(base, userUi(picture(), "p"));
  EXPECT_NE(userUi(std::nullopt, "p"), userUi(emptyPicture(), "p"));
  EXPECT_NE(base, userUi(picture(), "p", true));
  EXPECT_NE(base, userUi(picture(), std::nullopt));
  EXPECT_NE(userUi(picture(), std::nullopt), userUi(picture(), ""));
  EXPECT_NE(base, base.copy("Ann", "a@b.c", true, picture(), Type::Regular, "p", false));
  EXPECT_NE(base, base.copy("Ann", "a@b.c", false, picture(), Type::Premium, "p", false));
  EXPECT_NE(base, base.copy("Ann", "a@b.c", true, picture().copy("https://read", "https://up", "k/2", "AKIA", "pol", "sig"),
                            Type::Premium, "p", false));
}

// This is the same fold as the remote records: the picture folds its six texts from readUrl
// onward. In UserUi true notifications add 1231, the absent picture 0 and false verification 1237.
TEST(DisplayRecordsTest, HashFoldsFieldsInDeclarationOrder) {
  const auto h = [](std::string_view t) { return static_cast<std::uint32_t>(text::hash(t)); };
  const PictureData pic = picture();
  std::uint32_t expectedPicture = h("https://read");
  for (const char* field : {"https://up", "k/1", "AKIA", "pol", "sig"}) expectedPicture = expectedPicture * 31u + h(field);
  EXPECT_EQ(pic.hashCode(), static_cast<std::int32_t>(expectedPicture));

  std::uint32_t expected = h("Ann");
  expected = expected * 31u + h("a@b.c");
  expected = expected * 31u + 1231u;
  expected = expected * 31u + 0u;  // no picture data
  expected = expected * 31u + static_cast<std::uint32_t>(Type::Premium.hashCode());
  expected = expected * 31u + h("p");
  expected = expected * 31u + 1237u;
  EXPECT_EQ(userUi(std::nullopt, "p").hashCode(), static_cast<std::int32_t>(expected));
}

// Display names are mixed case, Regular and Premium, unlike the upper-case local and remote names.
TEST(TypeTest, EntriesAndNames) {
  ASSERT_EQ(Type::entries().size(), 2u);
  EXPECT_EQ(Type::entries()[0], Type::Regular);
  EXPECT_EQ(Type::Regular.ordinal(), 0);
  EXPECT_EQ(Type::Regular.toString(), "Regular");
  EXPECT_EQ(Type::Premium.name(), "Premium");
  EXPECT_EQ(Type::values(), Type::entries());
  EXPECT_EQ(&Type::entries(), &Type::entries());
}

}  // namespace
}  // namespace corvanta

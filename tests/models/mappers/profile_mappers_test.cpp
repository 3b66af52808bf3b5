/*
 * Tests the conversions around the stored Profile row: toProfile from a remote UserResponse and
 * from a display UserUi, and toUserRemote and toUserUi from a row. The cases show how absent
 * values travel. A remote answer with no user type gives a REGULAR row, and absent row texts
 * become empty strings in the remote answer. The row keeps no id and no upload form, so a round
 * trip through the remote answer does not return a bare row unchanged.
 */
#include "corvanta/models/mappers/profile_mappers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "corvanta/models/mappers/user_mappers.h"

namespace corvanta {
namespace {

// The user's stored picture text differs from the upload form's key "form-key", so the tests can
// tell which one a mapper reads; the id 9 lets them check that the row drops it.
UserResponse answer(std::optional<RemoteType> userType) {
  return UserResponse(PostUrl(Fields("AKIA", "form-key", "pol", "sig"), "https://up"), "https://read",
                      User("a@b.c", true, 9, "Ann", "stored-picture", "push", userType));
}

// kBareRow leaves name, picture and push identifier absent, and kFullRow fills them, so each
// direction shows how absence is mapped.
const Profile kBareRow("a@b.c", std::nullopt, false, std::nullopt, std::nullopt, LocalType::PREMIUM);
const Profile kFullRow("a@b.c", "Ann", true, "pic", "push", LocalType::REGULAR);

// The row takes the user's own picture text rather than the form key, and an absent user type
// becomes REGULAR. A user without a push identifier gives a row without one.
TEST(ProfileMappersTest, AnswerToRow) {
  EXPECT_EQ(toProfile(answer(RemoteType::PREMIUM)),
            Profile("a@b.c", "Ann", true, "stored-picture", "push", LocalType::PREMIUM));
  EXPECT_EQ(toProfile(answer(std::nullopt)).type(), LocalType::REGULAR);
  const UserResponse noPush(answer(RemoteType::REGULAR).postUrl(), "r",
                            User("e", false, std::nullopt, "n", "p", std::nullopt, RemoteType::REGULAR));
  EXPECT_FALSE(toProfile(noPush).pushId().has_value());
}

// From a display record the row's picture is the PictureData key, its third text. No picture data
// gives an absent picture, and the push identifier passes through as is.
TEST(ProfileMappersTest, DisplayRecordToRow) {
  const UserUi withPicture("Ann", "a@b.c", true, PictureData("r", "u", "form-key", "A", "p", "s"), Type::Premium, "x",
                           true);
  EXPECT_EQ(toProfile(withPicture), Profile("a@b.c", "Ann", true, "form-key", "x", LocalType::PREMIUM));
  const UserUi withoutPicture("Ann", "a@b.c", false, std::nullopt, Type::Regular, std::nullopt, false);
  EXPECT_EQ(toProfile(withoutPicture), Profile("a@b.c", "Ann", false, std::nullopt, std::nullopt, LocalType::REGULAR));
}

// The upload form gets four empty fields and empty URLs, absent name, picture and push identifier
// become empty text, and the id is absent in both cases.
TEST(ProfileMappersTest, RowToAnswerFillsEmptyTexts) {
  EXPECT_EQ(toUserRemote(kBareRow),
            UserResponse(PostUrl(Fields("", "", "", ""), ""), "",
                         User("a@b.c", false, std::nullopt, "", "", "", RemoteType::PREMIUM)));
  EXPECT_EQ(toUserRemote(kFullRow).user(), User("a@b.c", true, std::nullopt, "Ann", "pic", "push", RemoteType::REGULAR));
}

// The second argument becomes the verified flag. An absent name shows as empty text, picture data
// is absent even when the row holds a picture, and the push identifier stays optional.
TEST(ProfileMappersTest, RowToDisplayRecord) {
  EXPECT_EQ(toUserUi(kBareRow, true), UserUi("", "a@b.c", false, std::nullopt, Type::Premium, std::nullopt, true));
  EXPECT_EQ(toUserUi(kFullRow, false), UserUi("Ann", "a@b.c", true, std::nullopt, Type::Regular, "push", false));
}

// A full row survives the trip unchanged.
TEST(ProfileMappersTest, RoundTripsThroughTheOfflineAnswer) {
  // Back to the row: absent texts have become empty ones.
  EXPECT_EQ(toProfile(toUserRemote(kFullRow)), kFullRow);
  EXPECT_EQ(toProfile(toUserRemote(kBareRow)), Profile("a@b.c", "", false, "", "", LocalType::PREMIUM));
  // The offline answer shown: picture data with six empty texts, the empty push identifier.
  EXPECT_EQ(toUserUi(toUserRemote(kBareRow), true),
            UserUi("", "a@b.c", false, PictureData("", "", "", "", "", ""), Type::Premium, "", true));
}

}  // namespace
}  // namespace corvanta

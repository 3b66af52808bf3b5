/*
 * Tests the mappers between the remote records and the display UserUi. toUserUi builds PictureData
 * from the answer's read URL and upload form, and its flag sets isEmailVerified. toUserRemote
 * builds the update body and takes the picture from the form key.
 */
#include "corvanta/models/mappers/user_mappers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvanta {
namespace {

UserResponse answer(std::optional<RemoteType> userType, std::optional<std::string> pushId = "push") {
  return UserResponse(PostUrl(Fields("AKIA", "form-key", "pol", "sig"), "https://up"), "https://read",
                      User("a@b.c", true, 9, "Ann", "stored-picture", std::move(pushId), userType));
}

// PictureData's order is read URL, upload URL, form key, access key id, policy, signature; the
// user's own stored picture text is not used.
TEST(UserMappersTest, AnswerToDisplayRecordTakesThePictureFromTheUploadForm) {
  EXPECT_EQ(toUserUi(answer(RemoteType::PREMIUM), true),
            UserUi("Ann", "a@b.c", true, PictureData("https://read", "https://up", "form-key", "AKIA", "pol", "sig"),
                   Type::Premium, "push", true));
}

// An absent user type becomes Regular and an absent push identifier stays absent, while an empty
// one stays empty instead of becoming absent.
TEST(UserMappersTest, AnswerToDisplayRecordDefaultsAndPassesAbsentValues) {
  const UserUi ui = toUserUi(answer(std::nullopt, std::nullopt), false);
  EXPECT_EQ(ui.type(), Type::Regular);
  EXPECT_FALSE(ui.pushId().has_value());
  EXPECT_FALSE(ui.isEmailVerified());
  EXPECT_EQ(toUserUi(answer(RemoteType::REGULAR, ""), false).pushId(), std::optional<std::string>(""));
}

// The body has no id in either case, and without picture data its picture is empty text.
TEST(UserMappersTest, DisplayRecordToUpdateBody) {
  const UserUi withPicture("Ann", "a@b.c", false, PictureData("r", "u", "form-key", "A", "p", "s"), Type::Premium,
                           std::nullopt, true);
  EXPECT_EQ(toUserRemote(withPicture),
            User("a@b.c", false, std::nullopt, "Ann", "form-key", std::nullopt, RemoteType::PREMIUM));

  const UserUi withoutPicture("Ann", "a@b.c", true, std::nullopt, Type::Regular, "p", false);
  EXPECT_EQ(toUserRemote(withoutPicture), User("a@b.c", true, std::nullopt, "Ann", "", "p", RemoteType::REGULAR));
}

}  // namespace
}  // namespace corvanta

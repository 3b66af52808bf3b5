/*
 * Tests the value behavior of the remote records User, Fields, PostUrl and UserResponse and of the
 * RemoteType enumeration. It covers constructors that leave out optional fields, text forms that
 * mask policy and signature, equality over every field, hash codes folded field by field, and copy
 * returning a new record. The expected hashes are rebuilt by hand from text::hash so that any
 * change to field order or to a field's contribution shows.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "corvanta/core/text/text.h"
#include "corvanta/models/remote/user/user_response.h"

namespace corvanta {
namespace {

// The result is unsigned because the expected hashes multiply past 32 bits, and only unsigned
// overflow wraps in a defined way in C++; the sums are cast back to int32 at the end.
std::uint32_t h(std::string_view text) { return static_cast<std::uint32_t>(text::hash(text)); }

User plainUser() { return User("a@b.c", true, std::nullopt, "Ann", "pic.png"); }

UserResponse sampleResponse() {
  return UserResponse(PostUrl(Fields("AKIA", "k/1", "pol", "sig"), "https://up"), "https://read",
                      User("a@b.c", false, 7, "Ann", "pic.png", "push", RemoteType::PREMIUM));
}

// The four-argument constructor leaves id, push identifier and type absent, and the six-argument
// one leaves only the id absent.
TEST(UserRecordsTest, LeftOutIdPushIdAndUserTypeAreAbsent) {
  const User shortest("a@b.c", true, "Ann", "pic.png");
  EXPECT_EQ(shortest, plainUser());
  EXPECT_FALSE(shortest.id() || shortest.pushId() || shortest.userType());
  const User withPush("a@b.c", true, "Ann", "pic.png", "push", RemoteType::PREMIUM);
  EXPECT_EQ(withPush, User("a@b.c", true, std::nullopt, "Ann", "pic.png", "push", RemoteType::PREMIUM));
}

// Absent optionals print as null; the access key id and key are shown, while policy and signature
// print as four stars.
TEST(UserRecordsTest, TextForms) {
  EXPECT_EQ(plainUser().toString(),
            "User(email=a@b.c, enableNotifications=true, id=null, name=Ann, profilePicture=pic.png, pushId=null, "
            "userType=null)");
  EXPECT_EQ(sampleResponse().toString(),
            "UserResponse(postUrl=PostUrl(fields=Fields(awsAccessKeyId=AKIA, key=k/1, policy=****, signature=****), "
            "url=https://up), readUrl=https://read, user=User(email=a@b.c, enableNotifications=false, id=7, name=Ann, "
            "profilePicture=pic.png, pushId=push, userType=PREMIUM))");
}

// An absent push identifier and the text null print alike, yet equality tells them apart, and both
// differ from empty text.
TEST(UserRecordsTest, AbsentNullLettersAndEmptyPushIdAreDifferentValues) {
  const User absent = plainUser();
  const User nullLetters("a@b.c", true, std::nullopt, "Ann", "pic.png", "null");
  const User empty("a@b.c", true, std::nullopt, "Ann", "pic.png", "");
  EXPECT_EQ(absent.toString(), nullLetters.toString());
  EXPECT_NE(absent, nullLetters);
  EXPECT_NE(absent, empty);
  EXPECT_NE(nullLetters, empty);
}

// Each variant changes exactly one field, including present to absent id and type, so each must
// break equality. For responses, a copy with another read URL or another form key also differs.
TEST(UserRecordsTest, EqualityComparesEveryField) {
  const User base("e", true, 1, "n", "p", "u", RemoteType::REGULAR);
  EXPECT_EQ(base, User("e", true, 1, "n", "p", "u", RemoteType::REGULAR));
  const User variants[] = {
      User("E", true, 1, "n", "p", "u", RemoteType::REGULAR),  User("e", false, 1, "n", "p", "u", RemoteType::REGULAR),
      User("e", true, 2, "n", "p", "u", RemoteType::REGULAR),  User("e", true, std::nullopt, "n", "p", "u", RemoteType::REGULAR),
      User("e", true, 1, "m", "p", "u", RemoteType::REGULAR),  User("e", true, 1, "n", "q", "u", RemoteType::REGULAR),
      User("e", true, 1, "n", "p", "v", RemoteType::REGULAR),  User("e", true, 1, "n", "p", "u", RemoteType::PREMIUM),
      User("e", true, 1, "n", "p", "u", std::nullopt),
  };
  for (const User& other : variants) EXPECT_NE(base, other) << other.toString();

  const UserResponse response = sampleResponse();
  EXPECT_EQ(response, sampleResponse());
  EXPECT_NE(response, response.copy(response.postUrl(), "https://other", response.user()));
  EXPECT_NE(response, response.copy(response.postUrl().copy(Fields("AKIA", "k/2", "pol", "sig"), "https://up"),
                                    response.readUrl(), response.user()));
}

// Each record starts from its first field's hash, then for each later field multiplies by 31 and
// adds that field's value. True adds 1231 and false 1237, an int adds itself, an absent optional
// adds 0, an enum adds its hashCode, and a nested record adds its own hashCode. For this user,
// false adds 1237 after h("e"), then 42 is added, and the absent push identifier adds 0.
TEST(UserRecordsTest, HashFoldsFieldsInDeclarationOrder) {
  const Fields fields("A", "k", "p", "s");
  EXPECT_EQ(fields.hashCode(), static_cast<std::int32_t>(((h("A") * 31u + h("k")) * 31u + h("p")) * 31u + h("s")));
  const PostUrl postUrl(fields, "u");
  EXPECT_EQ(postUrl.hashCode(), static_cast<std::int32_t>(static_cast<std::uint32_t>(fields.hashCode()) * 31u + h("u")));

  const User user("e", false, 42, "n", "p", std::nullopt, RemoteType::PREMIUM);
  std::uint32_t expected = h("e");
  expected = expected * 31u + 1237u;
  expected = expected * 31u + 42u;
  expected = expected * 31u + h("n");
  expected = expected * 31u + h("p");
  expected = expected * 31u + 0u;
  expected = expected * 31u + static_cast<std::uint32_t>(RemoteType::PREMIUM.hashCode());
  EXPECT_EQ(user.hashCode(), static_cast<std::int32_t>(expected));

  const UserResponse response(postUrl, "r", user);
  EXPECT_EQ(response.hashCode(),
            static_cast<std::int32_t>((static_cast<std::uint32_t>(postUrl.hashCode()) * 31u + h("r")) * 31u +
                                      static_cast<std::uint32_t>(user.hashCode())));
  EXPECT_EQ(sampleResponse().hashCode(), sampleResponse().hashCode());
}

// copy takes every field anew and leaves its receiver unchanged.
TEST(UserRecordsTest, CopyBuildsANewRecordAndLeavesTheReceiver) {
  const User user = plainUser();
  const User copied = user.copy(user.email(), user.enableNotifications(), 3, user.name(), user.profilePicture(),
                                "p", RemoteType::REGULAR);
  EXPECT_EQ(copied, User("a@b.c", true, 3, "Ann", "pic.png", "p", RemoteType::REGULAR));
  EXPECT_EQ(user, plainUser());
  EXPECT_EQ(Fields("a", "b", "c", "d").copy("w", "x", "y", "z"), Fields("w", "x", "y", "z"));
}

// entries is one shared list and values a fresh copy, so editing the copy leaves later calls
// intact. serializer is one object, and the overload taking a list of serializers returns that
// same object.
TEST(RemoteTypeTest, EntriesValuesNamesAndSerializer) {
  ASSERT_EQ(RemoteType::entries().size(), 2u);
  EXPECT_EQ(RemoteType::entries()[0], RemoteType::REGULAR);
  EXPECT_EQ(RemoteType::entries()[1], RemoteType::PREMIUM);
  EXPECT_EQ(&RemoteType::entries(), &RemoteType::entries());
  auto values = RemoteType::values();
  EXPECT_EQ(values, RemoteType::entries());
  values[0] = RemoteType::PREMIUM;
  EXPECT_EQ(RemoteType::values()[0], RemoteType::REGULAR);
  EXPECT_EQ(RemoteType::PREMIUM.toString(), "PREMIUM");
  EXPECT_EQ(RemoteType::REGULAR.ordinal(), 0);

  const auto& serializer = RemoteType::serializer();
  EXPECT_EQ(&serializer, &RemoteType::serializer());
  EXPECT_EQ(&serializer, &RemoteType::serializer({&serializer}));
  EXPECT_EQ(serializer.descriptor().serialName(), "com.ostrelvane.corvanta.sdk.models.remote.user.RemoteType");
}

}  // namespace
}  // namespace corvanta

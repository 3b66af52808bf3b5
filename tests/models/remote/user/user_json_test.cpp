/*
 * Tests the JSON codec from sdkJson on User and UserResponse. Encoding writes indented output in
 * field declaration order and leaves out absent optional fields. Decoding accepts keys in any
 * order, unknown keys, nulls, quoted scalars, unquoted tokens and escapes, and for a repeated key
 * the last value wins. Refusals raise SerializationException with messages naming the serial name
 * and the JSON path. The serializers are also checked to be single shared objects whose
 * descriptors list the user's keys and which of them are optional.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "corvanta/data/core/json/json.h"
#include "corvanta/models/remote/user/user_response.h"

namespace corvanta {
namespace {

using json::sdkJson;

// These serial names appear inside the missing-field messages and must equal the descriptors'
// serialName.
const std::string kUserSerialName = "com.ostrelvane.corvanta.sdk.models.remote.user.User";
const std::string kResponseSerialName = "com.ostrelvane.corvanta.sdk.models.remote.user.UserResponse";

// A complete answer; `user` is spliced in so that cases can vary the user alone.
std::string answerWithUser(const std::string& user) {
  // The user text is inserted raw after the fixed post_url and read_url parts, so a malformed or
  // truncated user makes the whole document malformed from that point.
  return R"({"post_url":{"fields":{"AWSAccessKeyId":"AKIA","key":"k/1","policy":"pol","signature":"sig"},"url":"https://up"},)"
         R"("read_url":"https://read","user":)" +
         user + "}";
}

// This is the record that the fixed parts of answerWithUser decode to, around the given user.
UserResponse expectedAnswer(User user) {
  return UserResponse(PostUrl(Fields("AKIA", "k/1", "pol", "sig"), "https://up"), "https://read", std::move(user));
}

// Absent id, push_id and user_type are omitted rather than written as null, while empty texts are
// kept as two quotes. A quote inside the name gets a backslash, and the negative id -5 is written
// as a bare number.
TEST(UserJsonTest, WritesExactBytesWithoutAbsentOptionalFields) {
  EXPECT_EQ(sdkJson().encode(User("a@b.c", true, std::nullopt, "Ann", "pic.png")),
            "{\n"
            "    \"email\": \"a@b.c\",\n"
            "    \"enable_notifications\": true,\n"
            "    \"name\": \"Ann\",\n"
            "    \"profile_picture\": \"pic.png\"\n"
            "}");
  EXPECT_EQ(sdkJson().encode(User("a@b.c", false, std::nullopt, "Ann", "", std::nullopt, RemoteType::PREMIUM)),
            "{\n"
            "    \"email\": \"a@b.c\",\n"
            "    \"enable_notifications\": false,\n"
            "    \"name\": \"Ann\",\n"
            "    \"profile_picture\": \"\",\n"
            "    \"user_type\": \"premium\"\n"
            "}");
  EXPECT_EQ(sdkJson().encode(User("e", true, -5, "n\"q", "p", "", RemoteType::REGULAR)),
            "{\n"
            "    \"email\": \"e\",\n"
            "    \"enable_notifications\": true,\n"
            "    \"id\": -5,\n"
            "    \"name\": \"n\\\"q\",\n"
            "    \"profile_picture\": \"p\",\n"
            "    \"push_id\": \"\",\n"
            "    \"user_type\": \"regular\"\n"
            "}");
}

// Each nesting level indents four more spaces and a closing brace lines up with its key. Keys
// follow field order at every level: post_url, read_url, user, and inside fields AWSAccessKeyId,
// key, policy, signature.
TEST(UserJsonTest, WritesNestedRecordsIndentedInFieldOrder) {
  EXPECT_EQ(sdkJson().encode(expectedAnswer(User("e", true, std::nullopt, "n", "p"))),
            "{\n"
            "    \"post_url\": {\n"
            "        \"fields\": {\n"
            "            \"AWSAccessKeyId\": \"AKIA\",\n"
            "            \"key\": \"k/1\",\n"
            "            \"policy\": \"pol\",\n"
            "            \"signature\": \"sig\"\n"
            "        },\n"
            "        \"url\": \"https://up\"\n"
            "    },\n"
            "    \"read_url\": \"https://read\",\n"
            "    \"user\": {\n"
            "        \"email\": \"e\",\n"
            "        \"enable_notifications\": true,\n"
            "        \"name\": \"n\",\n"
            "        \"profile_picture\": \"p\"\n"
            "    }\n"
            "}");
}

TEST(UserJsonTest, EncodeThenDecodeGivesTheRecordBack) {
  // The minimum id is written as -2147483647 - 1 because the literal 2147483648 does not fit in
  // int, so negating it would give a long. The records also cover multi-byte UTF-8, control
  // characters, a lone backslash, the text null and all-empty texts.
  const UserResponse records[] = {
      expectedAnswer(User("e", true, std::nullopt, "n", "p")),
      expectedAnswer(User("\xc3\xa9\xf0\x9f\x98\x80", false, -2147483647 - 1, "tab\tnew\nline", "\\", "null",
                          RemoteType::PREMIUM)),
      expectedAnswer(User("", false, 2147483647, "", "", "", RemoteType::REGULAR)),
  };
  for (const auto& record : records) {
    // Streaming toString names the record that failed to come back equal.
    EXPECT_EQ(sdkJson().decode<UserResponse>(sdkJson().encode(record)), record) << record.toString();
  }
}

// One decoding case: the name used for the generated test, the input text and the record it must
// decode to.
struct AnswerCase {
  const char* name;
  std::string input;
  UserResponse expected;
};

class AnswerReads : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerReads, Decodes) { EXPECT_EQ(sdkJson().decode<UserResponse>(GetParam().input), GetParam().expected); }

// Every case decodes to this user when none of its optional keys carries a value.
const User kMinimalUser("a@b.c", true, std::nullopt, "Ann", "pic.png");

// The second case puts braces and brackets inside strings and nested arrays under unknown keys, so
// skipping unknown values must track strings and nesting. Quoted "false" and "-4" still decode as
// boolean and int, and unquoted keys and values are read leniently. Escapes including a surrogate
// pair decode to UTF-8, and for a repeated email the later value is kept. The lambda turns each
// case name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerReads,
    ::testing::Values(
        AnswerCase{"without_optional_keys",
                   answerWithUser(R"({"email":"a@b.c","enable_notifications":true,"name":"Ann","profile_picture":"pic.png"})"),
                   expectedAnswer(kMinimalUser)},
        AnswerCase{"keys_in_any_order_and_extra_keys_at_every_level",
                   R"({"extra":{"deep":[1,[2,{"x":"}"}]],"s":"]"},"user":{"profile_picture":"pic.png","ignored":null,)"
                   R"("name":"Ann","enable_notifications":true,"email":"a@b.c","more":[]},"read_url":"https://read",)"
                   R"("post_url":{"url":"https://up","fields":{"signature":"sig","policy":"pol","extra":true,"key":"k/1",)"
                   R"("AWSAccessKeyId":"AKIA","n":-1.5e3}},"tail":"x"})",
                   expectedAnswer(kMinimalUser)},
        AnswerCase{"every_user_field",
                   answerWithUser(R"({"email":"a@b.c","enable_notifications":false,"id":12,"name":"Ann",)"
                                  R"("profile_picture":"pic.png","push_id":"tok","user_type":"premium"})"),
                   expectedAnswer(User("a@b.c", false, 12, "Ann", "pic.png", "tok", RemoteType::PREMIUM))},
        AnswerCase{"nulls_for_optional_fields",
                   answerWithUser(R"({"email":"a@b.c","enable_notifications":true,"id":null,"name":"Ann",)"
                                  R"("profile_picture":"pic.png","push_id":null,"user_type":null})"),
                   expectedAnswer(kMinimalUser)},
        AnswerCase{"quoted_push_id_null_is_the_text",
                   answerWithUser(R"({"email":"a@b.c","enable_notifications":true,"name":"Ann","profile_picture":"pic.png","push_id":"null"})"),
                   expectedAnswer(User("a@b.c", true, std::nullopt, "Ann", "pic.png", "null"))},
        AnswerCase{"quoted_booleans_and_numbers",
                   answerWithUser(R"({"email":"a@b.c","enable_notifications":"false","id":"-4","name":"Ann","profile_picture":"pic.png"})"),
                   expectedAnswer(User("a@b.c", false, -4, "Ann", "pic.png"))},
        AnswerCase{"lenient_keys_and_values",
                   answerWithUser(R"({email: a@b.c, enable_notifications: true, name: Ann, profile_picture: pic.png, user_type: regular})"),
                   expectedAnswer(User("a@b.c", true, std::nullopt, "Ann", "pic.png", std::nullopt, RemoteType::REGULAR))},
        AnswerCase{"escapes",
                   answerWithUser(R"({"email":"a\u0040b.c","enable_notifications":true,"name":"\u00c9\ud83d\ude00\n",)"
                                  R"("profile_picture":"\/\\\"\b\f\r\t"})"),
                   expectedAnswer(User("a@b.c", true, std::nullopt, "\xc3\x89\xf0\x9f\x98\x80\n", "/\\\"\b\f\r\t"))},
        AnswerCase{"last_duplicate_wins",
                   answerWithUser(R"({"email":"x","enable_notifications":true,"name":"Ann","profile_picture":"pic.png","email":"a@b.c"})"),
                   expectedAnswer(kMinimalUser)}),
    [](const ::testing::TestParamInfo<AnswerCase>& param) { return std::string(param.param.name); });

// value is the raw JSON spliced after the user_type key, quotes included when wanted, and expected
// is the entry it must give or absent.
struct UserTypeCase {
  const char* value;
  std::optional<RemoteType> expected;
};

class UserTypeReads : public ::testing::TestWithParam<UserTypeCase> {};

// Only the lower-case serial texts, quoted or bare, name an entry. Other case, unknown or empty
// text, null, a number or a boolean decode to an absent user type instead of failing the whole
// answer.
TEST_P(UserTypeReads, OnlyExactSerialValuesNameAnEntry) {
  const std::string input = answerWithUser(
      std::string(R"({"email":"a@b.c","enable_notifications":true,"name":"Ann","profile_picture":"pic.png","user_type":)") +
      GetParam().value + "}");
  EXPECT_EQ(sdkJson().decode<UserResponse>(input).user().userType(), GetParam().expected) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(Values, UserTypeReads,
                         ::testing::Values(UserTypeCase{R"("premium")", RemoteType::PREMIUM},
                                           UserTypeCase{R"("regular")", RemoteType::REGULAR},
                                           UserTypeCase{"premium", RemoteType::PREMIUM},
                                           UserTypeCase{R"("PREMIUM")", std::nullopt},
                                           UserTypeCase{R"("Premium")", std::nullopt},
                                           UserTypeCase{R"("gold")", std::nullopt},
                                           UserTypeCase{R"("")", std::nullopt},
                                           UserTypeCase{"null", std::nullopt},
                                           UserTypeCase{"5", std::nullopt},
                                           UserTypeCase{"true", std::nullopt}));

// One refusal case: exact picks comparing the whole message over searching for a part, used where
// a message carries detail not worth pinning.
struct FailCase {
  const char* name;
  std::string input;
  std::string message;  // the exact message, or a part of it when `exact` is false
  bool exact;
};

class AnswerRefused : public ::testing::TestWithParam<FailCase> {};

// Only SerializationException is caught: a successful decode hits FAIL, and any other exception
// leaves the body and fails the test.
TEST_P(AnswerRefused, WithTheCodecsMessage) {
  try {
    sdkJson().decode<UserResponse>(GetParam().input);
    FAIL() << "decoded";
  } catch (const json::SerializationException& e) {
    if (GetParam().exact) {
      EXPECT_EQ(std::string(e.what()), GetParam().message);
    } else {
      EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
  }
}

// Several missing fields are listed together in declaration order under the plural wording. The
// path starts at $ and grows by dotted keys. In fields_lack_key the error inside post_url is
// raised before the answer's missing read_url and user are reported. Ids outside 32 bits are
// refused whether bare or quoted. The word yes is not a boolean, and a null required object is
// refused. Truncated input reports the path of the object being read.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerRefused,
    ::testing::Values(
        FailCase{"user_lacks_name_and_picture",
                 answerWithUser(R"({"email":"a@b.c","enable_notifications":true})"),
                 "Fields [name, profile_picture] are required for type with serial name '" + kUserSerialName +
                     "', but they were missing at path: $.user",
                 true},
        FailCase{"user_lacks_name",
                 answerWithUser(R"({"email":"a@b.c","enable_notifications":true,"profile_picture":"p"})"),
                 "Field 'name' is required for type with serial name '" + kUserSerialName +
                     "', but it was missing at path: $.user",
                 true},
        FailCase{"answer_lacks_post_url",
                 R"({"read_url":"r","user":{"email":"a","enable_notifications":true,"name":"n","profile_picture":"p"}})",
                 "Field 'post_url' is required for type with serial name '" + kResponseSerialName +
                     "', but it was missing at path: $",
                 true},
        FailCase{"fields_lack_key",
                 R"({"post_url":{"fields":{"AWSAccessKeyId":"A","policy":"p","signature":"s"},"url":"u"}})",
                 "Field 'key' is required for type with serial name "
                 "'com.ostrelvane.corvanta.sdk.models.remote.user.Fields', but it was missing at path: $.post_url.fields",
                 true},
        FailCase{"null_name",
                 answerWithUser(R"({"email":"a","enable_notifications":true,"name":null,"profile_picture":"p"})"),
                 "Unexpected 'null' value instead of string literal at path: $.user.name", false},
        FailCase{"id_beyond_32_bits",
                 answerWithUser(R"({"email":"a","enable_notifications":true,"id":2147483648,"name":"n","profile_picture":"p"})"),
                 "Failed to parse int for input '2147483648' at path: $.user.id", false},
        FailCase{"id_below_32_bits",
                 answerWithUser(R"({"email":"a","enable_notifications":true,"id":-2147483649,"name":"n","profile_picture":"p"})"),
                 "Failed to parse int for input '-2147483649'", false},
        FailCase{"id_beyond_64_bits",
                 answerWithUser(R"({"email":"a","enable_notifications":true,"id":99999999999999999999,"name":"n","profile_picture":"p"})"),
                 "Failed to parse int for input '99999999999999999999' at path: $.user.id", false},
        FailCase{"id_below_64_bits_quoted",
                 answerWithUser(R"({"email":"a","enable_notifications":true,"id":"-9223372036854775809","name":"n","profile_picture":"p"})"),
                 "Failed to parse int for input '-9223372036854775809'", false},
        FailCase{"boolean_as_word",
                 answerWithUser(R"({"email":"a","enable_notifications":"yes","name":"n","profile_picture":"p"})"),
                 "Expected valid boolean literal", false},
        FailCase{"null_required_object", R"({"post_url":null})", "Expected start of the object '{'", false},
        FailCase{"truncated", answerWithUser(R"({"email":"a","enable_notifications":tr)"), "at path: $.user", false}),
    [](const ::testing::TestParamInfo<FailCase>& param) { return std::string(param.param.name); });

// serializer returns one object per type, the same one serializerOf finds. User's descriptor lists
// its seven keys in field order, and only id, push_id and user_type are optional.
TEST(UserJsonTest, SerializersAreOneObjectEachWithTheirDescriptors) {
  EXPECT_EQ(&User::serializer(), &User::serializer());
  EXPECT_EQ(&UserResponse::serializer(), &json::serializerOf<UserResponse>());
  const auto& descriptor = User::serializer().descriptor();
  EXPECT_EQ(descriptor.serialName(), kUserSerialName);
  const char* keys[] = {"email", "enable_notifications", "id", "name", "profile_picture", "push_id", "user_type"};
  const bool optional[] = {false, false, true, false, false, true, true};
  ASSERT_EQ(descriptor.elementsCount(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(descriptor.element(i).name, keys[i]);
    EXPECT_EQ(descriptor.element(i).isOptional, optional[i]) << keys[i];
  }
  // The user type element is read with the enumeration's own serializer.
  EXPECT_EQ(descriptor.element(6).descriptor->kind(), json::SerialKind::ENUM);
  // Comparing the addresses of the serial names shows that the response's user element uses User's
  // own descriptor object, not an equal copy.
  EXPECT_EQ(&UserResponse::serializer().descriptor().element(2).descriptor->serialName(),
            &User::serializer().descriptor().serialName());
}

}  // namespace
}  // namespace corvanta

/*
 * Checks how the SDK's JSON codec reads and writes ErrorResponse. Parameterized suites feed bodies
 * that decode, each paired with the expected value, and bodies that are refused, each paired with
 * part of the expected error text. Standalone tests pin the missing-field error type, how code is
 * omitted when writing, and the serializer's descriptor.
 */
#include <gtest/gtest.h>

#include <string>

#include "corvanta/data/core/json/json.h"
#include "corvanta/models/error/error_response.h"

namespace corvanta {
namespace {

using json::sdkJson;

// One accepted body and the ErrorResponse it should decode to.
struct ReadCase {
  const char* input;
  ErrorResponse expected;
};

class ErrorResponseReads : public ::testing::TestWithParam<ReadCase> {};

// Any exception thrown by decode escapes and fails the case, so each body listed below must decode
// cleanly.
TEST_P(ErrorResponseReads, Decodes) {
  EXPECT_EQ(sdkJson().decode<ErrorResponse>(GetParam().input), GetParam().expected);
}

// These bodies show the codec's leniencies. A missing or null code falls back to -1, "Message" is
// accepted as another name for message, a quoted number is read as an int, and unquoted keys and
// values are allowed. When both names appear, the last key wins; unknown keys and nested values
// are skipped, and surrounding whitespace is ignored.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ErrorResponseReads,
    ::testing::Values(ReadCase{R"({"message":"Not found"})", ErrorResponse(-1, "Not found")},
                      ReadCase{R"({"Message":"x","code":7})", ErrorResponse(7, "x")},
                      ReadCase{R"({"code":null,"message":"m"})", ErrorResponse(-1, "m")},
                      ReadCase{R"({"code":"12","message":"m"})", ErrorResponse(12, "m")},
                      ReadCase{R"({code: -3, message: Bad})", ErrorResponse(-3, "Bad")},
                      ReadCase{R"({"message":"first","Message":"last"})", ErrorResponse(-1, "last")},
                      ReadCase{R"({"error":{"detail":[1,2,{"x":null}]},"message":"m","status":500})", ErrorResponse(-1, "m")},
                      ReadCase{" \n\t{ \"message\" : \"\" } \r\n", ErrorResponse(-1, "")}));

// One refused body and a fragment that the error's what() text must contain.
struct FailCase {
  const char* input;
  const char* messagePart;
};

class ErrorResponseRefuses : public ::testing::TestWithParam<FailCase> {};

// Only json::SerializationException is caught, so a decode that throws any other type fails the
// case as an uncaught exception. A decode that succeeds reaches FAIL.
TEST_P(ErrorResponseRefuses, WithTheCodecsError) {
  try {
    sdkJson().decode<ErrorResponse>(GetParam().input);
    FAIL() << "decoded " << GetParam().input;
  } catch (const json::SerializationException& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().messagePart), std::string::npos) << e.what();
  }
}

// The first case holds the full missing-field message, and the rest match only a distinctive
// fragment. Refused bodies include out-of-range, fractional and non-numeric codes, a null message,
// trailing text and a trailing comma.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ErrorResponseRefuses,
    ::testing::Values(
        FailCase{R"({"code":7})",
                 "Field 'message' is required for type with serial name "
                 "'com.ostrelvane.corvanta.sdk.models.error.ErrorResponse', but it was missing at path: $"},
        FailCase{"{}", "Field 'message' is required for type with serial name"},
        FailCase{"", "Expected start of the object '{', but had 'EOF' instead"},
        FailCase{"<html>Bad gateway</html>", "Expected start of the object '{'"},
        FailCase{R"(["message"])", "Expected start of the object '{'"},
        FailCase{R"({"message":null})", "Unexpected 'null' value instead of string literal"},
        FailCase{R"({"code":7000000000,"message":"m"})", "Failed to parse int for input '7000000000'"},
        FailCase{R"({"code":"abc","message":"m"})", "in numeric literal"},
        FailCase{R"({"code":1.5,"message":"m"})", "in numeric literal"},
        FailCase{R"({"message":"m"} x)", "Expected EOF after parsing"},
        FailCase{R"({"message":"m",})", "Trailing comma"}));

// The missing-field error is the more specific MissingFieldException, and it names exactly the one
// absent field.
TEST(ErrorResponseJsonTest, MissingMessageIsAMissingFieldError) {
  try {
    sdkJson().decode<ErrorResponse>(R"({"code":7})");
    FAIL();
  } catch (const json::MissingFieldException& e) {
    EXPECT_EQ(e.missingFields(), std::vector<std::string>{"message"});
  }
}

TEST(ErrorResponseJsonTest, WritesCodeOnlyWhenNotTheDefault) {
  // Writing is pretty-printed with a four-space indent. Code is omitted when it equals the -1
  // default and written first when it differs.
  EXPECT_EQ(sdkJson().encode(ErrorResponse(-1, "m")), "{\n    \"message\": \"m\"\n}");
  EXPECT_EQ(sdkJson().encode(ErrorResponse(5, "m")), "{\n    \"code\": 5,\n    \"message\": \"m\"\n}");
}

// serializer() returns the same object on each call. Its descriptor lists code as optional and
// message as required, with "Message" as message's only alternative name.
TEST(ErrorResponseJsonTest, SerializerIsOneObjectWithItsDescriptor) {
  const auto& serializer = ErrorResponse::serializer();
  EXPECT_EQ(&serializer, &ErrorResponse::serializer());
  const auto& descriptor = serializer.descriptor();
  EXPECT_EQ(descriptor.serialName(), "com.ostrelvane.corvanta.sdk.models.error.ErrorResponse");
  ASSERT_EQ(descriptor.elementsCount(), 2u);
  EXPECT_EQ(descriptor.element(0).name, "code");
  EXPECT_TRUE(descriptor.element(0).isOptional);
  EXPECT_EQ(descriptor.element(1).name, "message");
  EXPECT_FALSE(descriptor.element(1).isOptional);
  EXPECT_EQ(descriptor.element(1).alternativeNames, std::vector<std::string>{"Message"});
}

}  // namespace
}  // namespace corvanta

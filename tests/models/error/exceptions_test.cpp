/*
 * Checks the model error types and the ErrorResponse they carry. It covers their text forms,
 * qualified names, causes, and equality and hash rules. Errors are built either directly or
 * through makeError, which yields an exception_ptr, and the held form is inspected through
 * asThrowable, errorsEqual and errorHash.
 */
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>

#include "corvanta/core/error/throwable.h"
#include "corvanta/core/text/text.h"
#include "corvanta/models/error/bad_response_exception.h"
#include "corvanta/models/error/email_verification_no_sent_exception.h"
#include "corvanta/models/error/error_response.h"
#include "corvanta/models/error/missing_exception.h"
#include "corvanta/models/error/no_session_exception.h"
#include "corvanta/models/error/server_response_exception.h"

namespace corvanta {
namespace {

// The prefix that qualifiedName and toString put before each error's class name.
const std::string kPackage = "com.ostrelvane.corvanta.sdk.models.error.";

// A held 404 ServerResponseException whose body carries code -1. The status can be varied to test
// inequality.
std::exception_ptr notFound(std::int32_t httpCode = 404) {
  return makeError<ServerResponseException>(httpCode, ErrorResponse(-1, "Not found"));
}

TEST(ErrorResponseTest, ValueRules) {
  const ErrorResponse response(-1, "Not found");
  EXPECT_EQ(response.toString(), "ErrorResponse(code=-1, message=Not found)");
  EXPECT_EQ(response, ErrorResponse(-1, std::string("Not found")));
  EXPECT_NE(response, ErrorResponse(0, "Not found"));
  EXPECT_NE(response, ErrorResponse(-1, "Not Found"));
  // The expected hash is (uint32)(-1) * 31 + hash("Not found"), with unsigned wrap-around before
  // the cast back to int32.
  EXPECT_EQ(response.hashCode(),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(-1) * 31u + static_cast<std::uint32_t>(text::hash("Not found"))));
  EXPECT_EQ(response.copy(5, "x"), ErrorResponse(5, "x"));
  EXPECT_EQ(response.code(), -1);
}

// A ServerResponseException has no message and no cause. It prints its two fields in the same
// style as ErrorResponse.
TEST(ServerResponseExceptionTest, IsAValueWithoutMessage) {
  const ServerResponseException error(404, ErrorResponse(-1, "Not found"));
  EXPECT_FALSE(error.message().has_value());
  EXPECT_FALSE(error.cause());
  EXPECT_EQ(error.toString(), "ServerResponseException(httpCode=404, errorResponse=ErrorResponse(code=-1, message=Not found))");
  EXPECT_EQ(error.qualifiedName(), kPackage + "ServerResponseException");

  const ServerResponseException same(404, ErrorResponse(-1, "Not found"));
  EXPECT_TRUE(error.equals(same));
  EXPECT_EQ(error.hashCode(), same.hashCode());
  // The hash folds httpCode first, so for 404 it is 404 * 31 plus the body's hash.
  EXPECT_EQ(error.hashCode(), static_cast<std::int32_t>(404u * 31u + static_cast<std::uint32_t>(error.errorResponse().hashCode())));
  EXPECT_FALSE(error.equals(ServerResponseException(500, ErrorResponse(-1, "Not found"))));
  EXPECT_FALSE(error.equals(ServerResponseException(404, ErrorResponse(1, "Not found"))));
  EXPECT_FALSE(error.equals(MissingException()));
  EXPECT_TRUE(error.copy(500, ErrorResponse(2, "b")).equals(ServerResponseException(500, ErrorResponse(2, "b"))));

  // Held errors compare by the same rules.
  EXPECT_TRUE(errorsEqual(notFound(), notFound()));
  EXPECT_EQ(errorHash(notFound()), errorHash(notFound()));
  EXPECT_FALSE(errorsEqual(notFound(404), notFound(403)));
}

// The cause's toString becomes the message, and toString is the qualified name, a colon, and that
// message.
TEST(NoSessionExceptionTest, CauseTextBecomesTheMessage) {
  const std::exception_ptr cause = notFound();
  const NoSessionException error(cause);
  const std::string causeText = "ServerResponseException(httpCode=404, errorResponse=ErrorResponse(code=-1, message=Not found))";
  EXPECT_EQ(error.message(), causeText);
  EXPECT_EQ(error.cause(), cause);
  EXPECT_EQ(error.toString(), kPackage + "NoSessionException: " + causeText);
}

// Two NoSessionExceptions with the same cause still differ, so equality here is by identity,
// unlike ServerResponseException.
TEST(NoSessionExceptionTest, ComparesByIdentity) {
  const std::exception_ptr cause = notFound();
  const auto a = makeError<NoSessionException>(cause);
  const auto b = makeError<NoSessionException>(cause);
  EXPECT_FALSE(errorsEqual(a, b));
  EXPECT_TRUE(errorsEqual(a, a));
}

// The expected class name, and a factory producing a fresh held error for each run.
struct PlainCase {
  const char* name;
  std::function<std::exception_ptr()> make;
};

class PlainExceptions : public ::testing::TestWithParam<PlainCase> {};

// Each of these errors, made without a cause or with a null cause, has no message and prints only
// its qualified name.
TEST_P(PlainExceptions, WithoutCausePrintTheQualifiedNameAlone) {
  const std::exception_ptr error = GetParam().make();
  const Throwable* throwable = asThrowable(error);
  ASSERT_NE(throwable, nullptr);
  EXPECT_TRUE(isErrorOf<Exception>(error));
  EXPECT_FALSE(throwable->message().has_value());
  EXPECT_FALSE(throwable->cause());
  EXPECT_EQ(throwable->toString(), kPackage + GetParam().name);
}

// The name generator appends the index because NoSessionException appears twice, and parameter
// names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PlainExceptions,
    ::testing::Values(PlainCase{"NoSessionException", [] { return makeError<NoSessionException>(); }},
                      PlainCase{"NoSessionException", [] { return makeError<NoSessionException>(nullptr); }},
                      PlainCase{"EmailVerificationNoSentException", [] { return makeError<EmailVerificationNoSentException>(); }},
                      PlainCase{"MissingException", [] { return makeError<MissingException>(); }},
                      PlainCase{"BadResponseException", [] { return makeError<BadResponseException>(nullptr); }}),
    [](const ::testing::TestParamInfo<PlainCase>& param) { return std::string(param.param.name) + std::to_string(param.index); });

// The message is the cause's toString, so toString prints the qualified name twice, once for each
// class.
TEST(BadResponseExceptionTest, CarriesItsCause) {
  const auto cause = makeError<MissingException>();
  const BadResponseException error(cause);
  EXPECT_EQ(error.cause(), cause);
  EXPECT_EQ(error.message(), kPackage + "MissingException");
  EXPECT_EQ(error.toString(), kPackage + "BadResponseException: " + kPackage + "MissingException");
}

}  // namespace
}  // namespace corvanta

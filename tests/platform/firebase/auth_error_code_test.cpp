/*
 * Checks authErrorCodeOf, which maps a server error message and reason to a numeric code. Only the
 * text before the first colon counts, with the spaces around it ignored, and it must match a known
 * word exactly, upper case included. Anything else gives 17999. A reason of "keyInvalid" gives
 * 17023 whatever the message says.
 */
#include "corvanta/platform/firebase/auth_error_code.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace corvanta {
namespace {

struct CodeCase {
  std::string message;
  std::string reason;
  int code;
};
// Lets googletest name a failing case by its message and code instead of dumping the struct's
// bytes.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.message << " -> " << c.code; }

class AuthErrorCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(AuthErrorCodeTest, ServerMessageBeforeItsFirstColonDecides) {
  EXPECT_EQ(authErrorCodeOf(GetParam().message, GetParam().reason), GetParam().code) << GetParam().message;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, AuthErrorCodeTest,
    ::testing::Values(CodeCase{"INVALID_LOGIN_CREDENTIALS", "invalid", 17004}, CodeCase{"USER_DISABLED", "", 17005},
                      CodeCase{"EMAIL_EXISTS", "invalid", 17007}, CodeCase{"INVALID_EMAIL", "", 17008},
                      CodeCase{"INVALID_PASSWORD", "invalid", 17009}, CodeCase{"EMAIL_NOT_FOUND", "", 17011},
                      CodeCase{"USER_NOT_FOUND", "", 17011}, CodeCase{"INVALID_ID_TOKEN", "", 17017},
                      CodeCase{"TOKEN_EXPIRED", "", 17021},
                      CodeCase{"WEAK_PASSWORD : Password should be at least 6 characters", "invalid", 17026},
                      CodeCase{"EXPIRED_OOB_CODE", "", 17029}, CodeCase{"INVALID_OOB_CODE", "", 17030},
                      CodeCase{"MISSING_EMAIL", "", 17034}, CodeCase{"SECOND_FACTOR_LIMIT_EXCEEDED", "", 17088},
                      // Only the text before the colon counts, and only as a whole word.
                      CodeCase{"EMAIL_EXISTS: and more", "", 17007}, CodeCase{"EMAIL_EXISTS_NOT", "", 17999},
                      CodeCase{"invalid_password", "", 17999}, CodeCase{"INVALID_REFRESH_TOKEN", "", 17999},
                      CodeCase{"MISSING_PASSWORD", "", 17999}, CodeCase{"", "", 17999},
                      // A bad API key is told by the reason, whatever the message says.
                      CodeCase{"API key not valid. Please pass a valid API key.", "keyInvalid", 17023}));

}  // namespace
}  // namespace corvanta

/*
 * Checks how firebaseExceptionOf turns a service error into an exception: within the auth domain
 * the code picks the kind, the message is kept word for word, and no cause is attached. kindOf
 * gives each error the name of its most specific kind, so each case lists one expected name
 * instead of a whole class chain. A second test shows that another domain yields the general kind
 * whatever the code. A third places the network kind under FirebaseException but outside
 * FirebaseAuthException.
 */
#include "corvanta/data/auth/remote/firebase_exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "corvanta/platform/firebase/auth_service_error.h"

namespace corvanta {
namespace {

// The most specific kind, named by the first check that holds (most specific first).
std::string kindOf(const std::exception_ptr& error) {
  // The order is the rule: "auth" and "firebase" come after the specific checks, so an error
  // matching both is named by the specific one. "network" sits after "auth" but is still reached,
  // because a network error is not an auth error.
  const std::vector<std::pair<std::string, std::function<bool()>>> kinds = {
      {"weak-password", [&] { return isErrorOf<FirebaseAuthWeakPasswordException>(error); }},
      {"invalid-credentials", [&] { return isErrorOf<FirebaseAuthInvalidCredentialsException>(error); }},
      {"action-code", [&] { return isErrorOf<FirebaseAuthActionCodeException>(error); }},
      {"email", [&] { return isErrorOf<FirebaseAuthEmailException>(error); }},
      {"invalid-user", [&] { return isErrorOf<FirebaseAuthInvalidUserException>(error); }},
      {"recent-login", [&] { return isErrorOf<FirebaseAuthRecentLoginRequiredException>(error); }},
      {"multi-factor", [&] { return isErrorOf<FirebaseAuthMultiFactorException>(error); }},
      {"user-collision", [&] { return isErrorOf<FirebaseAuthUserCollisionException>(error); }},
      {"web", [&] { return isErrorOf<FirebaseAuthWebException>(error); }},
      {"auth", [&] { return isErrorOf<FirebaseAuthException>(error); }},
      {"network", [&] { return isErrorOf<FirebaseNetworkException>(error); }},
      {"firebase", [&] { return isErrorOf<FirebaseException>(error); }},
  };
  for (const auto& [name, holds] : kinds) {
    // The first check that holds wins. For example, 17020 fails every check down to "auth" and
    // stops at "network".
    if (holds()) return name;
  }
  // Reached only when the error is none of the listed kinds, which no case here expects.
  return "other";
}

struct KindCase {
  int code;
  std::string kind;
};
// Labels a failing parameter as, for example, "17020 -> network".
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.code << " -> " << c.kind; }

class FirebaseKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(FirebaseKindTest, CodeOfTheAuthDomainSelectsTheKind) {
  // The server text, separator included, must come back as the message without being split or
  // trimmed.
  const auto error = firebaseExceptionOf(authServiceError(GetParam().code, "SERVER TEXT : detail"));
  EXPECT_EQ(kindOf(error), GetParam().kind) << GetParam().code;
  EXPECT_EQ(errorMessage(error), std::optional<std::string>("SERVER TEXT : detail"));
  // No cause is attached to the translated exception.
  EXPECT_EQ(asThrowable(error)->cause(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, FirebaseKindTest,
    ::testing::Values(KindCase{17020, "network"}, KindCase{17029, "action-code"}, KindCase{17030, "action-code"},
                      KindCase{17008, "email"}, KindCase{17004, "invalid-credentials"},
                      KindCase{17021, "invalid-credentials"}, KindCase{17041, "invalid-credentials"},
                      KindCase{17046, "invalid-credentials"}, KindCase{17056, "invalid-credentials"},
                      KindCase{17026, "weak-password"}, KindCase{17017, "invalid-user"},
                      KindCase{17014, "recent-login"}, KindCase{17078, "multi-factor"},
                      KindCase{17084, "multi-factor"}, KindCase{17087, "multi-factor"},
                      KindCase{17088, "multi-factor"}, KindCase{17007, "user-collision"},
                      KindCase{17012, "user-collision"}, KindCase{17025, "user-collision"},
                      KindCase{17057, "web"}, KindCase{17058, "web"}, KindCase{17062, "web"},
                      // Everything else is the general kind: wrong password, unknown user, ...
                      KindCase{17005, "auth"}, KindCase{17006, "auth"}, KindCase{17009, "auth"},
                      KindCase{17010, "auth"}, KindCase{17011, "auth"}, KindCase{17999, "auth"},
                      KindCase{17003, "auth"}, KindCase{17089, "auth"}, KindCase{0, "auth"}));

TEST(FirebaseKindTest, AnyOtherDomainIsTheGeneralKindWhateverTheCode) {
  // These codes pick network, weak-password and action-code in the auth domain, yet here they give
  // the general kind, so the domain is checked before the code.
  for (int code : {17020, 17026, 17029}) {
    const auto error = firebaseExceptionOf(AuthServiceError("NSURLErrorDomain", code, "offline"));
    EXPECT_EQ(kindOf(error), "auth") << code;
  }
}

TEST(FirebaseKindTest, NetworkKindIsAFirebaseErrorButNotAnAuthenticationError) {
  const auto error = firebaseExceptionOf(authServiceError(17020, "Network error"));
  EXPECT_TRUE(isErrorOf<FirebaseException>(error));
  EXPECT_TRUE(isErrorOf<Exception>(error));
  EXPECT_FALSE(isErrorOf<FirebaseAuthException>(error));
}

}  // namespace
}  // namespace corvanta

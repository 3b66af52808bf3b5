/*
 * Exercises AuthApiImpl against an in-memory FakeFirebaseAuth that logs every call, so each test
 * checks both what an operation answers and the exact sequence of service calls behind it. The
 * fixture builds one fake and one api per test. Sign-up, email sign-in and anonymous sign-in share
 * a parameterised suite. Other tests cover the forced token refresh, what happens when nobody is
 * signed in, email verification, password reset and the social sign-ins. failureOf turns an
 * operation into its thrown error, so error kinds and messages can be compared like values.
 */
#include "corvanta/data/auth/remote/auth_api_impl.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/data/auth/remote/firebase_exceptions.h"
#include "corvanta/models/error/email_verification_no_sent_exception.h"
#include "corvanta/models/error/no_session_exception.h"
#include "data/auth/remote/fake_firebase_auth.h"

namespace corvanta {
namespace {

using Calls = std::vector<std::string>;

class AuthApiImplTest : public ::testing::Test {
 protected:
  // Runs one operation; answers its error (null on success).
  template <class T>
  std::exception_ptr failureOf(Task<T> task) {
    // catch (...) captures any exception, not only library types, so tests can ask isErrorOf about
    // the kind instead of guessing the static type in a catch clause.
    try {
      runBlocking(std::move(task));
      return nullptr;
    } catch (...) {
      return std::current_exception();
    }
  }
  // Leaves "signInAnonymously" and "getIdToken(cached)" in the call log, which is why tests that
  // sign in first compare only calls().back().
  void signIn() { runBlocking(api->loginAnonymous()); }

  // Held as the concrete fake so tests can steer it. Members initialise in declaration order, so
  // it exists before api below is built with it.
  std::shared_ptr<testing::FakeFirebaseAuth> firebase = std::make_shared<testing::FakeFirebaseAuth>();
  std::shared_ptr<AuthApi> api =
      std::make_shared<AuthApiImpl>(std::make_shared<FacebookSdk>(), std::make_shared<GoogleSdk>(), firebase);
};

struct SignInCase {
  std::string name;
  std::function<Task<std::string>(AuthApi&)> call;
  Calls calls;
};
// A std::function cannot be printed, so gtest shows only the case name for a failing parameter.
void PrintTo(const SignInCase& c, std::ostream* os) { *os << c.name; }

class AuthApiSignInTest : public AuthApiImplTest, public ::testing::WithParamInterface<SignInCase> {};

TEST_P(AuthApiSignInTest, CallsInOrderAndAnswersTheTokenNotForced) {
  // Every sign-in answers the fake's default token. The log ending in getIdToken(cached) shows
  // that sign-in does not force a refresh.
  EXPECT_EQ(runBlocking(GetParam().call(*api)), "id-token");
  EXPECT_EQ(firebase->calls(), GetParam().calls);
}

TEST_P(AuthApiSignInTest, AbsentTokenIsNoSession) {
  // The fake's getIdToken now answers nullopt, and every sign-in must turn that into
  // NoSessionException with no message.
  firebase->setToken(std::nullopt);
  const auto error = failureOf(GetParam().call(*api));
  EXPECT_TRUE(isErrorOf<NoSessionException>(error));
  EXPECT_EQ(errorMessage(error), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, AuthApiSignInTest,
    ::testing::Values(
        SignInCase{"register", [](AuthApi& a) { return a.registerUserCredentials("e@x.io", "pw1234"); },
                   {"createUser(e@x.io,pw1234)", "sendEmailVerification", "getIdToken(cached)"}},
        SignInCase{"email", [](AuthApi& a) { return a.loginWithCredentials("e@x.io", "pw1234"); },
                   {"signIn(e@x.io,pw1234)", "getIdToken(cached)"}},
        SignInCase{"anonymous", [](AuthApi& a) { return a.loginAnonymous(); },
                   {"signInAnonymously", "getIdToken(cached)"}}),
    [](const auto& param) { return param.param.name; });

TEST_F(AuthApiImplTest, SignUpWhoseVerificationFailsEndsWithItsKindAndFetchesNoToken) {
  // The exceptions test maps 17010 to the general auth kind. The expected log stops after
  // sendEmailVerification, so a failed verification ends the sign-up before any token is fetched.
  firebase->failCall("sendEmailVerification", 17010);
  const auto error = failureOf(api->registerUserCredentials("e@x.io", "pw1234"));
  EXPECT_TRUE(isErrorOf<FirebaseAuthException>(error));
  // The fake's "FAILED " + call name text reaches the caller unchanged.
  EXPECT_EQ(errorMessage(error), std::optional<std::string>("FAILED sendEmailVerification"));
  EXPECT_EQ(firebase->calls(), (Calls{"createUser(e@x.io,pw1234)", "sendEmailVerification"}));
}

TEST_F(AuthApiImplTest, FailedSignInEndsTheOperationWithItsKind) {
  struct Case {
    int code;
    std::function<bool(const std::exception_ptr&)> isKind;
  };
  const std::vector<Case> cases = {
      {17007, isErrorOf<FirebaseAuthUserCollisionException>},
      {17026, isErrorOf<FirebaseAuthWeakPasswordException>},
      {17020, isErrorOf<FirebaseNetworkException>},
  };
  for (const auto& c : cases) {
    // A fresh fake per code keeps each call log starting empty, so the exact one-entry comparison
    // below holds.
    auto fresh = std::make_shared<testing::FakeFirebaseAuth>();
    fresh->failCall("createUser", c.code);
    AuthApiImpl local(std::make_shared<FacebookSdk>(), std::make_shared<GoogleSdk>(), fresh);
    EXPECT_TRUE(c.isKind(failureOf(local.registerUserCredentials("e@x.io", "pw")))) << c.code;
    // When createUser fails, nothing else is called.
    EXPECT_EQ(fresh->calls(), (Calls{"createUser(e@x.io,pw)"})) << c.code;
  }
}

TEST_F(AuthApiImplTest, TokenForcesARefreshOfTheCurrentUser) {
  signIn();
  // Unlike sign-in, token() asks for a forced refresh, as the last log entry shows.
  EXPECT_EQ(runBlocking(api->token()), "id-token");
  EXPECT_EQ(firebase->calls().back(), "getIdToken(forced)");
}

TEST_F(AuthApiImplTest, NobodySignedIn) {
  // With no user, token fails as no session, verifyEmail fails as not sent, and isEmailVerified
  // answers false rather than failing.
  EXPECT_TRUE(isErrorOf<NoSessionException>(failureOf(api->token())));
  EXPECT_TRUE(isErrorOf<EmailVerificationNoSentException>(failureOf(api->verifyEmail())));
  EXPECT_FALSE(runBlocking(api->isEmailVerified()));
  // Only the current user was looked at.
  EXPECT_EQ(firebase->calls(), (Calls{"currentUser", "currentUser", "currentUser"}));
}

TEST_F(AuthApiImplTest, SignedInUserAnswersItsFlagAndGetsTheVerificationEmail) {
  signIn();
  // The fake reads the flag at call time, so setting it after sign-in changes what the existing
  // user reports.
  firebase->setEmailVerified(true);
  EXPECT_TRUE(runBlocking(api->isEmailVerified()));
  runBlocking(api->verifyEmail());
  EXPECT_EQ(firebase->calls().back(), "sendEmailVerification");
}

TEST_F(AuthApiImplTest, PasswordResetNeedsNobodySignedInAndPassesTheKindOn) {
  // Succeeds with nobody signed in. The failure is armed only afterwards, so it hits just the
  // second call.
  runBlocking(api->forgotPassword("e@x.io"));
  firebase->failCall("sendPasswordReset", 17008);
  // Code 17008 surfaces as the email kind, matching the exceptions test.
  EXPECT_TRUE(isErrorOf<FirebaseAuthEmailException>(failureOf(api->forgotPassword("bad"))));
  EXPECT_EQ(firebase->calls(), (Calls{"sendPasswordReset(e@x.io)", "sendPasswordReset(bad)"}));
}

TEST_F(AuthApiImplTest, SocialSignInsAreNotImplementedAndCallNoFirebase) {
  for (auto error : {failureOf(api->facebookLogin(std::nullopt)), failureOf(api->processGoogleLogin("google-id"))}) {
    EXPECT_TRUE(isErrorOf<NotImplementedError>(error));
    EXPECT_EQ(errorMessage(error), std::optional<std::string>("An operation is not implemented: Not yet implemented"));
  }
  // FacebookSdk's credential call itself throws, checked here without going through the api.
  EXPECT_THROW((void)FacebookSdk().authCredential(), NotImplementedError);
  // Neither social path reached the fake, not even to look at the current user.
  EXPECT_TRUE(firebase->calls().empty());
}

}  // namespace
}  // namespace corvanta

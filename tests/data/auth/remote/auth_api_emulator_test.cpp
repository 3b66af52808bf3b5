// AuthApiImpl over the REST client, against the Firebase Authentication emulator.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <vector>

#include "corvanta/core/coroutines/dispatchers.h"
#include "corvanta/core/coroutines/launch.h"
#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/data/auth/remote/firebase_exceptions.h"
#include "corvanta/models/error/email_verification_no_sent_exception.h"
#include "corvanta/models/error/no_session_exception.h"
#include "data/auth/emulator_fixture.h"

namespace corvanta {
namespace {

using namespace std::chrono_literals;

// Tests AuthApiImpl against the emulator. failureOf turns each call into the error it threw, so
// the tests can check its kind and text.
class AuthApiEmulatorTest : public testing::EmulatorTest {
 protected:
  template <class T>
  std::exception_ptr failureOf(Task<T> task) {
    try {
      runBlocking(std::move(task));
      // A null exception_ptr means the call succeeded.
      return nullptr;
    } catch (...) {
      return std::current_exception();
    }
  }
};

TEST_F(AuthApiEmulatorTest, SignUpSendsOneVerificationEmailAndAnswersTheUsersToken) {
  const std::string token = runBlocking(authApi->registerUserCredentials("new@corvanta.test", "secret1"));
  EXPECT_EQ(claimsOf(token)["email"], "new@corvanta.test");
  EXPECT_EQ(oobCodesOf("new@corvanta.test", "VERIFY_EMAIL").size(), 1u);
  // The signed-up user is the current user; a forced refresh gives a token of the same user.
  const std::string refreshed = runBlocking(authApi->token());
  // The refresh yields a new token string, so the test compares user_id claims to show it belongs
  // to the same user.
  EXPECT_EQ(claimsOf(refreshed)["user_id"], claimsOf(token)["user_id"]);
  // The verification link was sent but not applied, so the account is still unverified.
  EXPECT_FALSE(runBlocking(authApi->isEmailVerified()));
}

TEST_F(AuthApiEmulatorTest, FailedSignUpsAndSignInsGiveTheirKindsWithTheServersText) {
  runBlocking(authApi->registerUserCredentials("taken@corvanta.test", "secret1"));
  struct Case {
    std::string name;
    std::function<Task<std::string>()> call;
    std::function<bool(const std::exception_ptr&)> isKind;
    std::string message;
  };
  // Each case pairs a failing call with a test of the error's class and the exact message the
  // server sends back.
  const std::vector<Case> cases = {
      {"wrong password", [&] { return authApi->loginWithCredentials("taken@corvanta.test", "wrong12"); },
       [](const auto& e) {
         // A wrong password must surface as the base FirebaseAuthException, not as its
         // invalid-credentials subclass.
         return isErrorOf<FirebaseAuthException>(e) && !isErrorOf<FirebaseAuthInvalidCredentialsException>(e);
       },
       "INVALID_PASSWORD"},
      {"unknown e-mail", [&] { return authApi->loginWithCredentials("nobody@corvanta.test", "secret1"); },
       [](const auto& e) {
         // An unknown e-mail must likewise surface as the base kind, not as the invalid-user
         // subclass.
         return isErrorOf<FirebaseAuthException>(e) && !isErrorOf<FirebaseAuthInvalidUserException>(e);
       },
       "EMAIL_NOT_FOUND"},
      {"weak password", [&] { return authApi->registerUserCredentials("weak@corvanta.test", "12"); },
       [](const auto& e) {
         // A weak password must be both the weak-password kind and the invalid-credentials kind.
         return isErrorOf<FirebaseAuthWeakPasswordException>(e) &&
                isErrorOf<FirebaseAuthInvalidCredentialsException>(e);
       },
       "WEAK_PASSWORD : Password should be at least 6 characters"},
      {"existing e-mail", [&] { return authApi->registerUserCredentials("taken@corvanta.test", "secret1"); },
       isErrorOf<FirebaseAuthUserCollisionException>, "EMAIL_EXISTS"},
      {"malformed e-mail", [&] { return authApi->registerUserCredentials("q\"\\\n@@x", "secret1"); },
       isErrorOf<FirebaseAuthEmailException>, "INVALID_EMAIL"},
  };
  for (const auto& c : cases) {
    const auto error = failureOf(c.call());
    EXPECT_TRUE(c.isKind(error)) << c.name << ": " << errorText(error);
    // The message must match the server's text exactly, including the WEAK_PASSWORD detail.
    EXPECT_EQ(errorMessage(error), c.message) << c.name;
  }
  // Only the first sign-up sent an e-mail.
  EXPECT_EQ(oobCodesOf("taken@corvanta.test", "VERIFY_EMAIL").size(), 1u);
  // A failed sign-up sends no e-mail.
  EXPECT_TRUE(oobCodesOf("weak@corvanta.test", "VERIFY_EMAIL").empty());
}

TEST_F(AuthApiEmulatorTest, NobodySignedInThenVerifiedAfterTheLinkAndASignInAgain) {
  // The fresh client has no user, so token() and verifyEmail() fail with their own kinds, while
  // isEmailVerified answers false instead of throwing.
  EXPECT_TRUE(isErrorOf<NoSessionException>(failureOf(authApi->token())));
  EXPECT_TRUE(isErrorOf<EmailVerificationNoSentException>(failureOf(authApi->verifyEmail())));
  EXPECT_FALSE(runBlocking(authApi->isEmailVerified()));

  runBlocking(authApi->registerUserCredentials("verify@corvanta.test", "secret1"));
  runBlocking(authApi->verifyEmail());
  const auto codes = oobCodesOf("verify@corvanta.test", "VERIFY_EMAIL");
  // Two codes: one from the sign-up and one from the explicit verifyEmail.
  ASSERT_EQ(codes.size(), 2u);
  // Applying a link on the emulator marks the account as verified on the server.
  ASSERT_TRUE(emulator()->applyOobLink(codes.front().oobLink));
  // The held user is not reloaded; a new sign-in reads the flag anew.
  EXPECT_FALSE(runBlocking(authApi->isEmailVerified()));
  // A new sign-in fetches the user again, so the verified flag now reads true.
  runBlocking(authApi->loginWithCredentials("verify@corvanta.test", "secret1"));
  EXPECT_TRUE(runBlocking(authApi->isEmailVerified()));
}

TEST_F(AuthApiEmulatorTest, AnonymousSignInAndPasswordReset) {
  const std::string token = runBlocking(authApi->loginAnonymous());
  // The provider_id claim shows the token belongs to an anonymous user.
  EXPECT_EQ(claimsOf(token)["provider_id"], "anonymous");
  runBlocking(authApi->registerUserCredentials("reset@corvanta.test", "secret1"));
  runBlocking(authApi->forgotPassword("reset@corvanta.test"));
  EXPECT_EQ(oobCodesOf("reset@corvanta.test", "PASSWORD_RESET").size(), 1u);
  // A password reset for an unknown address fails with an auth error.
  EXPECT_TRUE(isErrorOf<FirebaseAuthException>(failureOf(authApi->forgotPassword("nobody@corvanta.test"))));
}

TEST_F(AuthApiEmulatorTest, UnreachableServiceIsTheNetworkKindInBoundedTime) {
  // The client is pointed at a port where nothing listens.
  const int port = testing::freePort();  // nothing listens there, as after the emulator stopped
  auto offline = std::make_shared<AuthApiImpl>(
      std::make_shared<FacebookSdk>(), std::make_shared<GoogleSdk>(),
      std::make_shared<RestFirebaseAuth>(
          FirebaseAuthSettings::forEmulator("127.0.0.1:" + std::to_string(port), emulator()->apiKey()),
          HttpTransport::shared()));
  const auto started = std::chrono::steady_clock::now();
  const auto error = failureOf(offline->loginWithCredentials("a@corvanta.test", "secret1"));
  // The failure must arrive within five seconds rather than after a long connect wait.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_TRUE(isErrorOf<FirebaseNetworkException>(error)) << errorText(error);
  EXPECT_TRUE(isErrorOf<FirebaseException>(error));
  // An unreachable server is a FirebaseException but not an auth one, so callers can tell network
  // trouble from refused credentials.
  EXPECT_FALSE(isErrorOf<FirebaseAuthException>(error));
}

// The HTTP client fetches its token with runBlocking on an I/O worker; with every worker
// waiting so, the tokens must still arrive.
TEST_F(AuthApiEmulatorTest, ConcurrencyTokensArriveWhileEveryIoWorkerWaitsForOne) {
  runBlocking(authApi->loginAnonymous());
  // One task per I/O thread, so every worker blocks in runBlocking at the same time.
  const std::size_t workers = Dispatchers::ioThreadCount();
  std::vector<std::promise<std::string>> answers(workers);
  for (auto& answer : answers) {
    // The vector is never resized after construction, so this pointer to its promise stays valid
    // while the posted task runs.
    auto* slot = &answer;
    // The task holds its own copy of the shared_ptr, so the client outlives the task.
    auto api = authApi;
    Dispatchers::io()->post([slot, api] {
      try {
        slot->set_value(runBlocking(api->token()));
      } catch (...) {
        slot->set_exception(std::current_exception());
      }
    });
  }
  for (auto& answer : answers) {
    auto future = answer.get_future();
    // The 60-second bound turns a deadlock into a test failure instead of a hang.
    ASSERT_EQ(future.wait_for(60s), std::future_status::ready);
    // Each worker must receive a real token, not an empty string.
    EXPECT_FALSE(future.get().empty());
  }
}

}  // namespace
}  // namespace corvanta

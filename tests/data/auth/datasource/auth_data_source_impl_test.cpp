/*
 * Tests AuthDataSourceImpl over FakeAuthApi and a real preferences file in a temporary home, so
 * each result can be checked in both the recorded API calls and the stored settings. A table of
 * sign-in operations requires that each one saves the answered token and keeps the other settings,
 * and that a failed call saves nothing. The token() tests cover the stream's cases. A stored token
 * is handed on with one refresh and no write. An empty store gets a fresh token saved with default
 * settings. Later saves are followed, and a failing refresh ends the stream. The last test repeats
 * back-to-back sign-ins to show that an older step never overwrites a newer token.
 */
#include "corvanta/data/auth/datasource/auth_data_source_impl.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/data/core/datastore/data_store_api_impl.h"
#include "corvanta/data/core/datastore/preferences_store.h"
#include "corvanta/models/error/no_session_exception.h"
#include "data/auth/datasource/fake_auth_api.h"
#include "data/core/database/temp_home.h"
#include "data/core/datastore/store_test_support.h"

namespace corvanta {
namespace {

using namespace std::chrono_literals;
using Tokens = std::vector<std::string>;

// Same layout as the emulator fixture, but FakeAuthApi answers from memory, so its calls and
// refreshes can be counted and made to fail.
class AuthDataSourceTest : public ::testing::Test {
 protected:
  AppInfo stored() { return runBlocking(dataStore->settings().first()); }
  // Blocks until the save finishes, so the next step sees the new settings.
  void store(const AppInfo& settings) { runBlocking(dataStore->save(settings)); }

  testing::TempHome home;
  std::string path = home / "Documents/corvanta.preferences_pb";
  std::shared_ptr<testing::TestFileSystem> fileSystem = std::make_shared<testing::TestFileSystem>();
  std::shared_ptr<DataStoreApi> dataStore = std::make_shared<DataStoreApiImpl>(
      std::make_shared<PreferenceDataStore>([p = path] { return p; }, fileSystem));
  std::shared_ptr<testing::FakeAuthApi> authApi = std::make_shared<testing::FakeAuthApi>();
  std::shared_ptr<AuthDataSource> source = std::make_shared<AuthDataSourceImpl>(authApi, dataStore);
};

// One row of the sign-in table: the test name, the AuthDataSource call, and the FakeAuthApi
// operation it must reach. That operation name is both the expected calls() entry and the key used
// to make it fail.
struct SignInCase {
  std::string name;
  std::function<Task<void>(AuthDataSource&)> call;
  std::string apiCall;
};
// Makes gtest print a case by its name instead of the raw bytes of its std::function.
void PrintTo(const SignInCase& c, std::ostream* os) { *os << c.name; }

class AuthDataSourceSignInTest : public AuthDataSourceTest, public ::testing::WithParamInterface<SignInCase> {};

TEST_P(AuthDataSourceSignInTest, SavesTheTokenAndKeepsTheOtherSettings) {
  store(AppInfo(false, "old", LocalType::PREMIUM));
  // Every fake sign-in answers with this token.
  authApi->setSignInToken("new-token");
  runBlocking(GetParam().call(*source));
  EXPECT_EQ(stored(), AppInfo(false, "new-token", LocalType::PREMIUM));
  // Exactly one recorded call: the sign-in itself, with no token refresh or other operation.
  EXPECT_EQ(authApi->calls(), (Tokens{GetParam().apiCall}));
}

TEST_P(AuthDataSourceSignInTest, FailedCallStoresNothing) {
  store(AppInfo(false, "old", LocalType::PREMIUM));
  // The failure is keyed by the operation name, so it hits exactly the operation this case
  // reaches.
  authApi->fail(GetParam().apiCall, makeError<NoSessionException>());
  EXPECT_THROW(runBlocking(GetParam().call(*source)), NoSessionException);
  EXPECT_EQ(stored(), AppInfo(false, "old", LocalType::PREMIUM));
}

// The last lambda names each instance after its case, for example .../google, instead of a running
// number.
INSTANTIATE_TEST_SUITE_P(
    Operations, AuthDataSourceSignInTest,
    ::testing::Values(
        SignInCase{"register", [](AuthDataSource& s) { return s.registerUserCredentials("e@x.io", "pw1234"); },
                   "registerUserCredentials"},
        SignInCase{"email", [](AuthDataSource& s) { return s.loginWithCredentials("e@x.io", "pw1234"); },
                   "loginWithCredentials"},
        SignInCase{"anonymous", [](AuthDataSource& s) { return s.loginAnonymous(); }, "loginAnonymous"},
        SignInCase{"facebook", [](AuthDataSource& s) { return s.facebookLogin(std::nullopt); }, "facebookLogin"},
        SignInCase{"google", [](AuthDataSource& s) { return s.googleLogin("g"); }, "processGoogleLogin"}),
    [](const auto& param) { return param.param.name; });

// The fake always answers isEmailVerified with true. The recorded forgotPassword entry carries its
// e-mail, and sendEmailVerification must reach verifyEmail.
TEST_F(AuthDataSourceTest, AccountOperationsPassThrough) {
  EXPECT_TRUE(runBlocking(source->isEmailVerified()));
  runBlocking(source->forgotPassword("e@x.io"));
  runBlocking(source->sendEmailVerification());
  EXPECT_EQ(authApi->calls(), (Tokens{"isEmailVerified", "forgotPassword(e@x.io)", "verifyEmail"}));
}

TEST_F(AuthDataSourceTest, TokenStreamWithEverythingStoredGivesTheStoredTokenAndRewritesNothing) {
  store(AppInfo(false, "stored", LocalType::PREMIUM));
  const int writes = fileSystem->writes();
  testing::FlowProbe<std::string> probe(source->token());
  EXPECT_EQ(probe.awaitItems(1), (Tokens{"stored"}));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(probe.items(), (Tokens{"stored"}));
  // The stream calls token() once even when a token is stored. It still hands on "stored" rather
  // than "fresh-1", and the unchanged write count shows nothing was saved.
  EXPECT_EQ(authApi->refreshes(), 1);
  EXPECT_EQ(fileSystem->writes(), writes);
}

TEST_F(AuthDataSourceTest, TokenStreamWithNothingStoredStoresTheFreshTokenAndGivesItOnceOrTwice) {
  testing::FlowProbe<std::string> probe(source->token());
  // With nothing stored, the first refresh answers "fresh-1" and the stream saves it.
  ASSERT_TRUE(testing::eventuallyTrue([&] { return stored().token() == "fresh-1"; }));
  // The save changes the settings, and that change leads to a second refresh. Its "fresh-2" is
  // neither saved nor handed on, as the items and stored settings below show.
  ASSERT_TRUE(testing::eventuallyTrue([&] { return authApi->refreshes() == 2; }));
  std::this_thread::sleep_for(100ms);
  const auto items = probe.items();
  EXPECT_TRUE(items == Tokens{"fresh-1"} || items == (Tokens{"fresh-1", "fresh-1"})) << ::testing::PrintToString(items);
  // Still two after the pause, so the second refresh did not start a loop of saves and refreshes.
  EXPECT_EQ(authApi->refreshes(), 2);
  EXPECT_EQ(stored(), AppInfo(true, "fresh-1", LocalType::REGULAR));
}

TEST_F(AuthDataSourceTest, TokenStreamFollowsSignInsAndOtherChangesOfTheSettings) {
  store(AppInfo(false, "first", LocalType::REGULAR));
  testing::FlowProbe<std::string> probe(source->token());
  ASSERT_EQ(probe.awaitItems(1), (Tokens{"first"}));
  authApi->setSignInToken("second");
  runBlocking(source->loginAnonymous());
  ASSERT_EQ(probe.awaitItems(2), (Tokens{"first", "second"}));
  // The account type changes, the token does not: the stored token again.
  store(AppInfo(false, "second", LocalType::PREMIUM));
  // A settings change hands the token on again even when only the account type changed.
  EXPECT_EQ(probe.awaitItems(3), (Tokens{"first", "second", "second"}));
}

TEST_F(AuthDataSourceTest, TokenStreamFailsWithoutAnItemWhenNobodyIsSignedIn) {
  store(AppInfo(false, "stored", LocalType::REGULAR));
  // A failing token refresh ends the stream with that error before any item, although "stored" is
  // saved.
  authApi->fail("token", makeError<NoSessionException>());
  testing::FlowProbe<std::string> probe(source->token());
  EXPECT_TRUE(isErrorOf<NoSessionException>(probe.awaitError()));
  EXPECT_TRUE(probe.items().empty());
}

// Sign-ins back to back while the stream runs: a step working on an older settings item must
// never put its token back over a newer sign-in's.
TEST_F(AuthDataSourceTest, ConcurrencyTokenStreamNeverRestoresAnOlderSignIn) {
  // Each refresh pauses 200 µs, so one step's refresh overlaps the next sign-in.
  authApi->setRefreshPause(200us);
  // Many rounds make the bad interleavings likely to come up at least once.
  for (int round = 0; round < 150; ++round) {
    // Each round starts from the same settings, whatever the last round left.
    store(AppInfo(false, "start", LocalType::REGULAR));
    std::string last;
    {
      testing::FlowProbe<std::string> probe(source->token());
      // Waiting for the first item means the stream is running before the sign-ins begin.
      ASSERT_EQ(probe.awaitItems(1).size(), 1u);
      for (int signIn = 1; signIn <= 5; ++signIn) {
        last = "round-" + std::to_string(round) + "-" + std::to_string(signIn);
        authApi->setSignInToken(last);
        runBlocking(source->loginWithCredentials("e@x.io", "pw1234"));
      }
      // The last item handed on must be the last sign-in's token.
      ASSERT_TRUE(testing::eventuallyTrue([&] { return probe.items().back() == last; })) << "round " << round;
    }
    // A save already under way when its step was cancelled still lands: give it the time to.
    std::this_thread::sleep_for(5ms);
    // The file must hold the last token. A save from an older step would leave an earlier
    // round-N-k token or a fresh-N token.
    ASSERT_EQ(stored().token(), last) << "round " << round;
  }
}

}  // namespace
}  // namespace corvanta

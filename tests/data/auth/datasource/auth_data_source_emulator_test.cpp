// AuthDataSourceImpl over AuthApiImpl, the REST client and a real preferences file, against the
// Firebase Authentication emulator.
#include <gtest/gtest.h>

#include <thread>

#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/data/auth/datasource/auth_data_source_impl.h"
#include "corvanta/data/auth/remote/firebase_exceptions.h"
#include "corvanta/data/core/datastore/data_store_api_impl.h"
#include "corvanta/models/error/no_session_exception.h"
#include "data/auth/emulator_fixture.h"
#include "data/core/database/temp_home.h"
#include "data/core/datastore/store_test_support.h"

namespace corvanta {
namespace {

using namespace std::chrono_literals;
using Tokens = std::vector<std::string>;

// The fixture gets authApi, a real client of the emulator, from EmulatorTest; base members are
// built first. Members here are built in declaration order, so path comes after home, the store
// after path and fileSystem, and source last, after both authApi and dataStore exist.
class AuthDataSourceEmulatorTest : public testing::EmulatorTest {
 protected:
  // Takes the first item of the settings flow and blocks on it, so each check sees what the
  // preferences file holds at that moment.
  AppInfo stored() { return runBlocking(dataStore->settings().first()); }

  testing::TempHome home;
  std::string path = home / "Documents/corvanta.preferences_pb";
  std::shared_ptr<testing::TestFileSystem> fileSystem = std::make_shared<testing::TestFileSystem>();
  // The lambda captures a copy of path, so the store keeps its own copy of the file location.
  std::shared_ptr<DataStoreApi> dataStore = std::make_shared<DataStoreApiImpl>(
      std::make_shared<PreferenceDataStore>([p = path] { return p; }, fileSystem));
  std::shared_ptr<AuthDataSource> source = std::make_shared<AuthDataSourceImpl>(authApi, dataStore);
};

TEST_F(AuthDataSourceEmulatorTest, SignUpStoresItsTokenAndKeepsTheOtherSettings) {
  // The settings start as not-first-time and PREMIUM, so the test can show that a sign-up replaces
  // only the token.
  runBlocking(dataStore->save(AppInfo(false, "old", LocalType::PREMIUM)));
  runBlocking(source->registerUserCredentials("store@corvanta.test", "secret1"));
  const AppInfo after = stored();
  ASSERT_TRUE(after.token());
  EXPECT_EQ(claimsOf(*after.token())["email"], "store@corvanta.test");
  EXPECT_FALSE(after.isFirstTime());
  EXPECT_EQ(after.localType(), LocalType::PREMIUM);
  // Exactly one VERIFY_EMAIL code on the emulator shows that the sign-up sent one verification
  // e-mail.
  EXPECT_EQ(oobCodesOf("store@corvanta.test", "VERIFY_EMAIL").size(), 1u);
  // A failing sign-in leaves it.
  EXPECT_THROW(runBlocking(source->loginWithCredentials("store@corvanta.test", "wrong12")), FirebaseAuthException);
  // The whole AppInfo is compared, so a failed login may not touch the token or any other field.
  EXPECT_EQ(stored(), after);
}

TEST_F(AuthDataSourceEmulatorTest, SocialSignInsFailAsNotImplementedAndStoreNothing) {
  runBlocking(dataStore->save(AppInfo(false, "old", LocalType::REGULAR)));
  // The unary plus turns each captureless lambda into a plain function pointer, so both have one
  // type and fit in a single initializer list.
  for (auto* call : {+[](AuthDataSource& s) { return s.facebookLogin(std::nullopt); },
                     +[](AuthDataSource& s) { return s.googleLogin("google-id"); }}) {
    try {
      runBlocking(call(*source));
      // Reached only when the call returned instead of throwing.
      ADD_FAILURE() << "no error";
    } catch (const NotImplementedError& e) {
      // The same data source over FakeAuthApi stores social sign-in tokens, so this error and its
      // exact text come through from AuthApiImpl.
      EXPECT_EQ(e.message(), "An operation is not implemented: Not yet implemented");
    }
  }
  // Both failures leave the seeded settings exactly as they were.
  EXPECT_EQ(stored(), AppInfo(false, "old", LocalType::REGULAR));
}

// Each test's client starts with nobody signed in. The stream therefore ends with
// NoSessionException, with no item first, even though a token is stored.
TEST_F(AuthDataSourceEmulatorTest, TokenStreamFailsWithoutAnItemWhenNobodyIsSignedIn) {
  runBlocking(dataStore->save(AppInfo(false, "stored", LocalType::REGULAR)));
  testing::FlowProbe<std::string> probe(source->token());
  EXPECT_TRUE(isErrorOf<NoSessionException>(probe.awaitError()));
  EXPECT_TRUE(probe.items().empty());
}

TEST_F(AuthDataSourceEmulatorTest, TokenStreamGivesTheStoredTokenWithoutRewriteThenEachNewSignIn) {
  runBlocking(source->loginAnonymous());
  // value_or("") turns a missing token into an empty string, so the comparisons below fail instead
  // of the test crashing.
  const std::string first = stored().token().value_or("");
  const int writes = fileSystem->writes();
  testing::FlowProbe<std::string> probe(source->token());
  EXPECT_EQ(probe.awaitItems(1), (Tokens{first}));
  // The pause gives any late extra item or background save time to appear before the test checks
  // that none did.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(probe.items(), (Tokens{first}));
  EXPECT_EQ(fileSystem->writes(), writes);

  // A second sign-in while the probe still collects must reach it as a second item.
  runBlocking(source->registerUserCredentials("second@corvanta.test", "secret1"));
  const std::string second = stored().token().value_or("");
  EXPECT_EQ(claimsOf(second)["email"], "second@corvanta.test");
  EXPECT_EQ(probe.awaitItems(2), (Tokens{first, second}));
}

TEST_F(AuthDataSourceEmulatorTest, TokenStreamWithNothingStoredStoresAFreshTokenOfTheSignedInUser) {
  // Signing up through authApi directly gives the emulator client a current user but leaves the
  // preferences file without a token.
  runBlocking(authApi->registerUserCredentials("fresh@corvanta.test", "secret1"));  // stores nothing
  testing::FlowProbe<std::string> probe(source->token());
  // The stream saves the fresh token on its own schedule, so the test polls for it.
  ASSERT_TRUE(testing::eventuallyTrue([&] { return stored().token().has_value(); }));
  const std::string token = *stored().token();
  EXPECT_EQ(claimsOf(token)["email"], "fresh@corvanta.test");
  std::this_thread::sleep_for(300ms);
  const auto items = probe.items();
  // The stream may hand on the same fresh token once or twice, so both lists pass; any other list
  // fails and is printed.
  EXPECT_TRUE(items == Tokens{token} || items == (Tokens{token, token})) << ::testing::PrintToString(items);
  // The saved settings are the defaults (first time, REGULAR) with only the fresh token filled in.
  EXPECT_EQ(stored(), AppInfo(true, token, LocalType::REGULAR));
}

}  // namespace
}  // namespace corvanta

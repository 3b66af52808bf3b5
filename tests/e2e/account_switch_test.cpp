// Two accounts on one device, through the use cases of the factories, against the Authentication
// emulator and a test backend that, once the accounts are set up, drops every connection: the
// cached profile answers only the account it belongs to.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "corvanta/core/di/auth_use_cases_factory.h"
#include "corvanta/core/di/user_use_cases_factory.h"
#include "corvanta/models/ui/user/user_ui.h"
#include "tests/e2e/local_peers.h"
#include "tests/e2e/use_case_items.h"
#include "tests/data/core/database/temp_home.h"
#include "tests/support/suite_set_up.h"

namespace corvanta {
namespace {

using testing::collect;
using testing::isNoSessionOverTransportFailure;
using testing::LocalPeers;
using testing::onlyFailure;
using testing::onlySuccess;

constexpr const char* kPassword = "Secret-123";

class AccountSwitchEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setUp_.run([] {
      peers = new LocalPeers();
      peers->startContainer();
    });
  }
  void SetUp() override { ASSERT_TRUE(setUp_.ok()) << setUp_.failure(); }
  void TearDown() override {
    if (setUp_.ok()) peers->resetBackend();
  }
  static void TearDownTestSuite() {
    delete peers;
    peers = nullptr;
  }

  void signUp(const std::string& email) {
    EXPECT_EQ(onlySuccess(collect(auth.registerEmailUseCase()->invoke(email, kPassword))).user().email(), email);
  }
  auto signIn(const std::string& email) { return collect(auth.loginEmailUseCase()->invoke(email, kPassword)); }
  auto readProfile() { return collect(user.userInfoUseCase()->invoke()); }
  // The e-mails of the rows in the cache's file, read by SQLite's own shell.
  std::string cachedEmails() const {
    return testing::shellOutput("sqlite3 '" + peers->directory() +
                                "/data/databases/corvanta.db' 'SELECT email FROM Profile ORDER BY email'");
  }

  static LocalPeers* peers;
  static inline testing::SuiteSetUp setUp_;
  AuthUseCasesFactory& auth = AuthUseCasesFactory::shared();
  UserUseCasesFactory& user = UserUseCasesFactory::shared();
};
LocalPeers* AccountSwitchEndToEnd::peers = nullptr;

TEST_F(AccountSwitchEndToEnd, AfterTwoSignUpsTheOfflineReadAnswersTheSecondAccountNeverTheFirst) {
  const std::string first = "first.sign-up@example.com";
  const std::string second = "second.sign-up@example.com";
  signUp(first);
  signUp(second);

  peers->dropEveryConnection();

  EXPECT_EQ(onlySuccess(readProfile()).email(), second);
}

TEST_F(AccountSwitchEndToEnd, AnotherAccountSigningInOfflineNeverGetsTheCachedAccountsProfile) {
  const std::string other = "other.switch@example.com";
  const std::string cached = "cached.switch@example.com";
  signUp(other);
  signUp(cached);
  EXPECT_EQ(onlySuccess(readProfile()).email(), cached);  // the backend's answer, now cached

  peers->dropEveryConnection();
  EXPECT_EQ(onlySuccess(readProfile()).email(), cached);  // offline, its own account: the cache
  EXPECT_EQ(cachedEmails(), cached + "\n");

  // The other account's sign-in and its read end as they would with nothing cached, and the
  // switch leaves nothing of the previous account in the cache.
  EXPECT_TRUE(isNoSessionOverTransportFailure(onlyFailure(signIn(other))));
  EXPECT_TRUE(isNoSessionOverTransportFailure(onlyFailure(readProfile())));
  EXPECT_EQ(cachedEmails(), "");
}

TEST_F(AccountSwitchEndToEnd, AnAnonymousSignInLeavesNothingOfThePreviousAccount) {
  const std::string cached = "cached.anonymous@example.com";
  signUp(cached);
  EXPECT_EQ(onlySuccess(readProfile()).email(), cached);
  EXPECT_EQ(cachedEmails(), cached + "\n");

  peers->dropEveryConnection();
  onlySuccess(collect(auth.loginAnonymousUseCase()->invoke()));
  EXPECT_EQ(cachedEmails(), "");
  EXPECT_TRUE(isNoSessionOverTransportFailure(onlyFailure(readProfile())));

  // Signed in again, the account finds no profile of its own kept either: it was let go.
  EXPECT_TRUE(isNoSessionOverTransportFailure(onlyFailure(signIn(cached))));
}

}  // namespace
}  // namespace corvanta

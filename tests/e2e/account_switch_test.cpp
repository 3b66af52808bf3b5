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
  EXPECT_EQ(onlySuccess(readProfile()).email(), cached);

  // The other account's sign-in and its read end as they would with nothing cached.
  EXPECT_TRUE(isNoSessionOverTransportFailure(onlyFailure(signIn(other))));
  EXPECT_TRUE(isNoSessionOverTransportFailure(onlyFailure(readProfile())));

  // So does an anonymous user's read.
  onlySuccess(collect(auth.loginAnonymousUseCase()->invoke()));
  EXPECT_TRUE(isNoSessionOverTransportFailure(onlyFailure(readProfile())));

  // The cached account, signed in again, gets its own profile from the cache: no URLs.
  const std::optional<UserResponse> again = onlySuccess(signIn(cached));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->user().email(), cached);
  EXPECT_EQ(again->readUrl(), "");
  EXPECT_EQ(again->postUrl(), PostUrl(Fields("", "", "", ""), ""));
  EXPECT_EQ(onlySuccess(readProfile()).email(), cached);
}

}  // namespace
}  // namespace corvanta

// The profile and authentication stack end to end: the real HTTP client against the test
// backend, Firebase Authentication's emulator, a real SQLite cache and preferences file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "corvanta/data/core/database/sql_errors.h"
#include "corvanta/data/user/user_repository_impl.h"
#include "corvanta/data/auth/remote/firebase_exceptions.h"
#include "corvanta/data/core/json/json_exceptions.h"
#include "corvanta/models/error/no_session_exception.h"
#include "corvanta/models/error/server_response_exception.h"
#include "corvanta/models/mappers/profile_mappers.h"
#include "integration/profile_stack.h"
#include "support/suite_set_up.h"

namespace corvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::failureOf;
using testing::kPassword;
using testing::newEmail;

// The cause carried by a NoSessionException; fails the test for any other error.
std::exception_ptr causeOfNoSession(const std::exception_ptr& error) {
  // asThrowable exposes the held error as a Throwable, and the cast tells NoSessionException apart
  // from every other type. A wrong type is recorded with ADD_FAILURE rather than aborting, and the
  // null it returns makes the caller's own cause checks fail too.
  const auto* noSession = dynamic_cast<const NoSessionException*>(asThrowable(error));
  if (!noSession) {
    ADD_FAILURE() << "not a NoSessionException: " << errorText(error);
    return nullptr;
  }
  return noSession->cause();
}

// Shares one Auth emulator and one test backend across the whole suite, while each test gets a
// freshly built ProfileStack. Accounts stay apart because newEmail gives every sign-up a new
// address.
class ProfileEndToEndTest : public ::testing::Test {
 protected:
  // The peers start once, and setUp_ keeps any failure for SetUp to report. release() moves the
  // emulator into the raw static pointer, and that pointer and the backend stay alive until
  // TearDownTestSuite deletes them.
  static void SetUpTestSuite() {
    setUp_.run([] {
      emulator_ = testing::AuthEmulator::start().release();
      backend_ = new testing::TestBackend(testing::TestBackend::withEmulator(emulator_->hostAndPort()));
    });
  }
  // Each test stops at this assertion with the recorded message if the peers failed to start. The
  // stack is built only after that check, on the shared peers.
  void SetUp() override {
    ASSERT_TRUE(setUp_.ok()) << setUp_.failure();
    stack.emplace(*emulator_, *backend_);
  }
  // The backend, which was configured with the emulator's host and port, is deleted before the
  // emulator.
  static void TearDownTestSuite() {
    delete backend_;
    delete emulator_;
  }

  // Signs a new account up, which registers its profile at the backend and caches it.
  UserResponse signUp(const std::string& email) {
    // Goes through the repository, so the registration reaches the backend and the resulting
    // profile is written to the cache.
    return runBlocking(stack->repository->registerUserCredentials(email, kPassword));
  }
  // Reads through the user data source directly, below the repository, so cache and backend
  // behaviour are observed without mapping to UI types.
  UserResponse getUser() { return runBlocking(stack->userDataSource->getUser()); }
  void clearCache() {
    // Deletes the rows one by one by email, taken from a snapshot of rows() read before the
    // deletes start.
    for (const Profile& row : stack->cache.rows()) runBlocking(stack->cache.dao->deleteProfile(row.email()));
  }

  static testing::AuthEmulator* emulator_;
  static testing::TestBackend* backend_;
  static inline testing::SuiteSetUp setUp_;
  // Kept as an optional because the stack can be built only in SetUp, after the check that the
  // suite's peers are up.
  std::optional<testing::ProfileStack> stack;  // made once the suite's peers are up
};

testing::AuthEmulator* ProfileEndToEndTest::emulator_ = nullptr;
testing::TestBackend* ProfileEndToEndTest::backend_ = nullptr;

TEST_F(ProfileEndToEndTest, CacheTakesTheAnsweredProfileAndIsRewrittenOnlyWhenItDiffers) {
  const std::string email = newEmail();
  const UserResponse registered = signUp(email);
  EXPECT_EQ(registered.user().email(), email);
  EXPECT_THAT(stack->cache.rows(), ElementsAre(toProfile(registered)));

  // Empty cache: the answer is inserted and returned as the backend sent it.
  clearCache();
  const UserResponse fetched = getUser();
  EXPECT_EQ(fetched, registered);
  EXPECT_NE(fetched.readUrl(), "");
  EXPECT_THAT(stack->cache.rows(), ElementsAre(toProfile(fetched)));

  // An equal row is not written again.
  int before = stack->cache.changes();
  EXPECT_EQ(getUser(), fetched);
  EXPECT_EQ(stack->cache.changes(), before);

  // A row differing in one field is rewritten with the answer.
  const Profile answered = toProfile(fetched);
  // Flips only notificationsEnabled and keeps every other field, so the cached row differs from
  // the answer in exactly one column.
  runBlocking(stack->cache.dao->updateProfile(answered.copy(email, answered.name(), !answered.notificationsEnabled(),
                                                           answered.profilePicture(), answered.pushId(),
                                                           answered.type())));
  before = stack->cache.changes();
  EXPECT_EQ(getUser(), fetched);
  // The read rewrites exactly one row, which shows that the differing row counted as one change.
  EXPECT_EQ(stack->cache.changes() - before, 1);
  // Reads the SQLite file with the sqlite3 shell, bypassing the DAO. Its default output is
  // "email|flag" with the flag as 1 or 0, so the row on disk must hold the answered value again.
  const std::string shell = "sqlite3 '" + stack->cache.path() + "' 'SELECT email, notificationsEnabled FROM Profile'";
  EXPECT_EQ(testing::shellOutput(shell), email + "|" + (answered.notificationsEnabled() ? "1" : "0") + "\n");
}

TEST_F(ProfileEndToEndTest, ProfileUpdateIsPutToTheBackendThenWrittenToTheCacheWithTheVerifiedFlag) {
  const std::string email = newEmail();
  signUp(email);
  // Built on the stack's own data sources, so the update uses the same client, cache and Firebase
  // session as the sign-up.
  UserRepositoryImpl profiles(stack->userDataSource, stack->authDataSource);
  const User changed(email, true, std::nullopt, "Ada Lovelace", "pictures/ada.png", std::string("push-7"),
                     RemoteType::PREMIUM);

  const UserUi shown = runBlocking(profiles.updateUser(changed));

  EXPECT_EQ(shown.name(), "Ada Lovelace");
  EXPECT_EQ(shown.type(), Type::Premium);
  EXPECT_FALSE(shown.isEmailVerified());  // the verification e-mail was never opened
  // The backend's request log must include a PUT, which shows the update was sent to the backend.
  EXPECT_THAT(backend_->requests(), HasSubstr("\"PUT\""));
  // RemoteType::PREMIUM is stored as LocalType::PREMIUM, and the other fields are cached as sent.
  EXPECT_THAT(stack->cache.rows(), ElementsAre(Profile(email, std::string("Ada Lovelace"), true,
                                                      std::string("pictures/ada.png"), std::string("push-7"),
                                                      LocalType::PREMIUM)));
  // The backend keeps it: a later read answers the same profile and writes nothing.
  const int before = stack->cache.changes();
  EXPECT_EQ(runBlocking(profiles.getUser()), shown);
  EXPECT_EQ(stack->cache.changes(), before);
}

TEST_F(ProfileEndToEndTest, StatusOutsideTwoHundredsGivesNoSessionWithTheServerErrorAndLeavesTheCache) {
  signUp(newEmail());
  const auto rows = stack->cache.rows();
  // Arms the backend to answer the next request with status 503.
  backend_->next({.mode = "status", .status = 503});

  const std::exception_ptr cause = causeOfNoSession(failureOf(stack->userDataSource->getUser()));

  const auto* server = dynamic_cast<const ServerResponseException*>(asThrowable(cause));
  ASSERT_NE(server, nullptr) << errorText(cause);
  EXPECT_EQ(server->httpCode(), 503);
  // A failed read leaves the cache exactly as the sign-up left it.
  EXPECT_EQ(stack->cache.rows(), rows);
}

TEST_F(ProfileEndToEndTest, TimeOutOrDroppedConnectionAnswersTheCachedProfileOrNoSessionWithoutOne) {
  const UserResponse registered = signUp(newEmail());
  const Profile cached = toProfile(registered);
  // A delay of 3 × 800 ms = 2400 ms outlasts the client's time-out, and "drop" ends the connection
  // instead of answering. Both should count as I/O failures.
  const std::vector<testing::NextAnswer> failures = {
      {.mode = "delay", .delayMs = static_cast<int>(3 * testing::kRequestTimeout.count())},
      {.mode = "drop"},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.mode);
    // Each round starts from exactly the one cached row, whatever the round before left.
    clearCache();
    runBlocking(stack->cache.dao->insert(cached));
    backend_->next(failure);
    const UserResponse offline = getUser();
    // The cached row mapped back to the remote form. The URL and id fields are not stored in the
    // cache, so they come back empty or absent.
    EXPECT_EQ(offline, toUserRemote(cached));
    EXPECT_EQ(offline.postUrl(), PostUrl(Fields("", "", "", ""), ""));
    EXPECT_EQ(offline.readUrl(), "");
    EXPECT_EQ(offline.user().id(), std::nullopt);

    clearCache();
    // Armed again for the read on the now empty cache.
    backend_->next(failure);
    const std::exception_ptr cause = causeOfNoSession(failureOf(stack->userDataSource->getUser()));
    // With nothing cached, the I/O error surfaces wrapped in NoSessionException, and no row is
    // created.
    EXPECT_TRUE(isErrorOf<IOException>(cause)) << errorText(cause);
    EXPECT_TRUE(stack->cache.rows().empty());
  }
}

// A backend whose keep-alive time-out races every next request: each read is sent once more on
// a new connection and answered there, never from the cache (whose answer has no read URL).
TEST_F(ProfileEndToEndTest, ReadsThatMeetAConnectionClosedUnderThemAreAllAnsweredByTheBackend) {
  // 300 reads give the closing race many chances to show up.
  constexpr int kReads = 300;
  signUp(newEmail());
  backend_->next({.mode = "closeReused", .count = -1});
  int fromBackend = 0;
  std::string firstOther;
  for (int i = 0; i < kReads; ++i) {
    std::string other;
    try {
      // Only backend answers carry a read URL, since a cache answer's is empty, so a non-empty URL
      // counts as a backend answer.
      if (!getUser().readUrl().empty()) {
        ++fromBackend;
      } else {
        other = "answered from the cache";
      }
    } catch (...) {
      other = errorText(std::current_exception());
    }
    // Keeps only the first read that failed or came from the cache, with its index, for the
    // failure message.
    if (!other.empty() && firstOther.empty()) firstOther = "read " + std::to_string(i) + ": " + other;
  }
  // Switches the backend back to normal before the assertion, so later tests on the shared backend
  // are not affected.
  backend_->reset();
  EXPECT_EQ(fromBackend, kReads) << firstOther;
}

TEST_F(ProfileEndToEndTest, AnswerThatIsNotAUserResponseGivesNoSessionEvenWithACachedProfile) {
  signUp(newEmail());
  const auto rows = stack->cache.rows();
  // Makes the next answer a body that is not a UserResponse.
  backend_->next({.mode = "notUserResponse"});

  const std::exception_ptr cause = causeOfNoSession(failureOf(stack->userDataSource->getUser()));

  // A decode failure is not treated like an I/O failure: even with a cached profile, the read
  // fails with the JSON conversion error as cause and leaves the cache unchanged.
  EXPECT_TRUE(isErrorOf<json::JsonConvertException>(cause)) << errorText(cause);
  EXPECT_EQ(stack->cache.rows(), rows);
}

TEST_F(ProfileEndToEndTest, SignUpOfAnEmailWithACachedRowRegistersAtTheBackendThenFailsOnTheCache) {
  const std::string email = newEmail();
  // A row for the same email, present before the sign-up runs.
  const Profile earlier(email, std::string("Cached earlier"), false, std::nullopt, std::nullopt, LocalType::PREMIUM);
  runBlocking(stack->cache.dao->insert(earlier));

  const std::exception_ptr error = failureOf(stack->repository->registerUserCredentials(email, kPassword));

  // The sign-up's cache insert hits the existing key, and the raw SQLite error surfaces unwrapped
  // with UNIQUE in its text.
  EXPECT_TRUE(isErrorOf<SqliteException>(error)) << errorText(error);
  EXPECT_THAT(errorText(error), HasSubstr("UNIQUE"));
  // The earlier row is kept unchanged.
  EXPECT_THAT(stack->cache.rows(), ElementsAre(earlier));
  // The backend registered the account before the cache refused it.
  EXPECT_EQ(runBlocking(UserApiImpl(stack->client).getUser()).user().email(), email);
}

// The same account signs in on a second stack, whose preferences file and cache start empty, while
// the backend refuses the profile read.
TEST_F(ProfileEndToEndTest, SignInRefusedByTheBackendKeepsTheUserSignedInAndTheTokenSaved) {
  const std::string email = newEmail();
  signUp(email);
  // A second device: nothing cached, no token saved.
  testing::ProfileStack device{*emulator_, *backend_};
  EXPECT_EQ(device.savedToken(), std::nullopt);
  backend_->next({.mode = "status", .status = 401});

  const std::exception_ptr error = failureOf(device.repository->loginWithCredentials(email, kPassword));

  // The 401 from the backend becomes the cause of a NoSessionException.
  const auto* server = dynamic_cast<const ServerResponseException*>(asThrowable(causeOfNoSession(error)));
  ASSERT_NE(server, nullptr) << errorText(error);
  EXPECT_EQ(server->httpCode(), 401);
  // Despite the failure, the Firebase token was saved and the Firebase user remains signed in.
  // Only the profile is missing from the cache.
  const std::optional<std::string> token = device.savedToken();
  ASSERT_TRUE(token.has_value());
  EXPECT_FALSE(token->empty());
  ASSERT_NE(device.firebase->currentUser(), nullptr);
  EXPECT_TRUE(device.cache.rows().empty());
}

TEST_F(ProfileEndToEndTest, SignInsThatEndAtFirebaseOrNeedNoProfileSendNothingToTheBackend) {
  const std::string email = newEmail();
  signUp(email);
  testing::ProfileStack device{*emulator_, *backend_};
  // Counts the occurrences of "GET" in the backend's request log, stepping one character past each
  // match.
  const auto countGets = [] {
    const std::string requests = backend_->requests();
    std::size_t count = 0;
    for (auto at = requests.find("\"GET\""); at != std::string::npos; at = requests.find("\"GET\"", at + 1)) ++count;
    return count;
  };
  const std::size_t before = countGets();

  // A wrong password: Firebase Authentication's own error, unchanged; nothing saved.
  const std::exception_ptr error = failureOf(device.repository->loginWithCredentials(email, "wrong-password"));
  // A wrong password fails at Firebase with its own error type, not wrapped in NoSessionException,
  // and no token is saved.
  EXPECT_TRUE(isErrorOf<FirebaseAuthException>(error)) << errorText(error);
  EXPECT_EQ(device.savedToken(), std::nullopt);

  // An anonymous sign-in saves its token and reads no profile.
  runBlocking(device.repository->loginAnonymous());
  EXPECT_TRUE(device.savedToken().has_value());
  EXPECT_TRUE(device.cache.rows().empty());
  // The GET count is unchanged, so neither sign-in sent a profile read to the backend.
  EXPECT_EQ(countGets(), before);
}

// Stops its own emulator, so it runs apart from the suite's peers.
TEST(ProfileTokenEndToEndTest, FailedTokenRefreshGivesNoSessionAlthoughAProfileIsCached) {
  // Gets its own emulator and backend, because stopping the emulator would break the suite's
  // shared peers.
  auto emulator = testing::AuthEmulator::start();
  auto backend = testing::TestBackend::withEmulator(emulator->hostAndPort());
  testing::ProfileStack stack{*emulator, backend};
  runBlocking(stack.repository->registerUserCredentials(newEmail(), kPassword));
  const auto rows = stack.cache.rows();
  ASSERT_EQ(rows.size(), 1u);

  // With the emulator gone, the token can no longer be refreshed before the profile read.
  emulator->stop();
  const std::exception_ptr cause = causeOfNoSession(failureOf(stack.userDataSource->getUser()));

  // The cause is a general Exception but not an IOException. A cached profile therefore does not
  // answer, which is unlike the time-out case.
  EXPECT_FALSE(isErrorOf<IOException>(cause)) << errorText(cause);
  EXPECT_TRUE(isErrorOf<Exception>(cause)) << errorText(cause);
  EXPECT_EQ(stack.cache.rows(), rows);
  // The read ends before any request reaches the backend.
  EXPECT_THAT(backend.requests(), ::testing::Not(HasSubstr("\"GET\"")));
}

}  // namespace
}  // namespace corvanta

/*
 * Tests UserRepositoryImpl against fake user and auth data sources that record every call in a
 * shared CallLog. For getUser and updateUser, the repository must call the user source, wait for
 * it to return, and only then read the email-verified flag. It then combines the answer and the
 * flag with toUserUi. A failing user call must reach the caller as the very same error, with the
 * flag never read. updateUserPhoto must throw NotImplementedError without touching either source.
 */
#include "corvanta/data/user/user_repository_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/core/error/throwable.h"
#include "corvanta/models/mappers/user_mappers.h"
#include "data/fake_data_sources.h"

namespace corvanta {
namespace {

using ::testing::ElementsAre;
using testing::CallLog;
using testing::FakeAuthDataSource;
using testing::FakeUserDataSource;

class UserRepositoryImplTest : public ::testing::Test {
 protected:
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  std::shared_ptr<FakeUserDataSource> users = std::make_shared<FakeUserDataSource>(log);
  std::shared_ptr<FakeAuthDataSource> auth = std::make_shared<FakeAuthDataSource>(log);
  // Both fixture sources share one log, so the last test can check that neither was called.
  UserRepositoryImpl repository{users, auth};
  // The User handed to updateUser; the fake records it so the test can check it arrives unchanged.
  const User sent{"ada@example.com", false, std::nullopt, "Ada", ""};
};

struct ProfileCase {
  std::string name;
  // Invokes the repository operation under test; getUser ignores the User argument.
  std::function<Task<UserUi>(UserRepository&, const User&)> run;
  // The log entry the fake writes for this operation; " returned" is appended when the call
  // finishes.
  std::string call;
  // Picks the fake's canned response, which the expected UserUi is built from.
  std::function<UserResponse(const FakeUserDataSource&)> answer;
};

std::vector<ProfileCase> profileCases() {
  return {
      {"getUser", [](UserRepository& r, const User&) { return r.getUser(); }, "userDataSource.getUser",
       [](const FakeUserDataSource& s) { return s.getUserAnswer; }},
      {"updateUser", [](UserRepository& r, const User& u) { return r.updateUser(u); }, "userDataSource.updateUser",
       [](const FakeUserDataSource& s) { return s.updateUserAnswer; }},
  };
}

TEST_F(UserRepositoryImplTest, FlagIsReadAfterTheProfileOperationReturnedAndJoinsItsResponse) {
  for (const auto& c : profileCases()) {
    for (const bool verified : {true, false}) {
      SCOPED_TRACE(c.name + (verified ? ", verified" : ", not verified"));
      auto calls = std::make_shared<CallLog>();
      auto userSource = std::make_shared<FakeUserDataSource>(calls);
      // Set so the log can show that the flag read comes after the operation's " returned" entry,
      // not alongside the call.
      userSource->finishLater = true;
      auto authSource = std::make_shared<FakeAuthDataSource>(calls);
      authSource->emailVerified = verified;
      UserRepositoryImpl repo(userSource, authSource);

      const UserUi shown = runBlocking(c.run(repo, sent));

      // Both operations are expected to join their response and the flag in the same way, through
      // toUserUi.
      EXPECT_EQ(shown, toUserUi(c.answer(*userSource), verified));
      EXPECT_THAT(calls->entries(), ElementsAre(c.call, c.call + " returned", "authDataSource.isEmailVerified"));
    }
  }
  // The fixture's fake starts with no update recorded; after the call it holds exactly the sent
  // User.
  EXPECT_EQ(users->updatedWith, std::nullopt);
  runBlocking(repository.updateUser(sent));
  EXPECT_EQ(users->updatedWith, sent);
}

TEST_F(UserRepositoryImplTest, FailedProfileOperationPassesUpUnchangedAndTheFlagIsNeverRead) {
  for (const auto& c : profileCases()) {
    SCOPED_TRACE(c.name);
    auto calls = std::make_shared<CallLog>();
    auto userSource = std::make_shared<FakeUserDataSource>(calls);
    auto authSource = std::make_shared<FakeAuthDataSource>(calls);
    const auto error = makeError<IllegalStateException>(std::string("no profile"));
    // The named call on the fake throws this error instead of answering.
    userSource->failWith(c.call, error);
    UserRepositoryImpl repo(userSource, authSource);
    try {
      runBlocking(c.run(repo, sent));
      ADD_FAILURE() << "no error";
    } catch (...) {
      // Comparing the two throwables checks that the repository passes the original error up
      // rather than a wrapped or new one.
      EXPECT_EQ(asThrowable(std::current_exception()), asThrowable(error));
    }
    // Only the call itself is logged: it never returned, and the flag was never read.
    EXPECT_THAT(calls->entries(), ElementsAre(c.call));
  }
}

TEST_F(UserRepositoryImplTest, UpdateUserPhotoRaisesNotImplementedAndCallsNothing) {
  try {
    runBlocking(repository.updateUserPhoto());
    ADD_FAILURE() << "no error";
  } catch (const NotImplementedError& e) {
    // The message is the fixed text of NotImplementedError for this operation.
    EXPECT_EQ(e.message(), "An operation is not implemented: Not yet implemented");
  }
  // Neither data source was called.
  EXPECT_TRUE(log->entries().empty());
}

}  // namespace
}  // namespace corvanta

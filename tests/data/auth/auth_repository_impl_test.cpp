/*
 * Tests AuthRepositoryImpl against fake user and auth data sources that write each call into a
 * shared CallLog. A table drives the six two-step operations (sign in or up, then read or register
 * the profile), checking call order, the argument passed on, the returned profile, and that a
 * failure in either step passes up unchanged. The remaining operations are checked to call only
 * the auth data source, and token() to hand back the source's stream without collecting it.
 */
#include "corvanta/data/auth/auth_repository_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/core/error/throwable.h"
#include "data/fake_data_sources.h"

namespace corvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::CallLog;
using testing::FakeAuthDataSource;
using testing::FakeUserDataSource;

class AuthRepositoryImplTest : public ::testing::Test {
 protected:
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  std::shared_ptr<FakeUserDataSource> users = std::make_shared<FakeUserDataSource>(log);
  std::shared_ptr<FakeAuthDataSource> auth = std::make_shared<FakeAuthDataSource>(log);
  // The repository uses the fixture's fakes, so their entries land in log.
  AuthRepositoryImpl repository{users, auth};
};

// The six operations that sign in or up and then read or register the profile.
struct TwoStepCase {
  std::string name;
  // Adapts each operation's own task type to one signature through asOptional.
  std::function<Task<std::optional<UserResponse>>(AuthRepository&)> run;
  // The log entry expected for the authentication step.
  std::string authCall;
  // The argument as the fake auth source records it.
  std::string argument;
  // The log entry expected for the profile step.
  std::string profileCall;
};

template <class T>
Task<std::optional<UserResponse>> asOptional(Task<T> task) {
  co_return co_await std::move(task);
}

// facebookRegister and googleRegister make the same auth-source call as their login counterparts
// and differ only in calling registerUser; a missing Facebook context is recorded as "no context".
std::vector<TwoStepCase> twoStepCases() {
  return {
      {"loginWithCredentials",
       [](AuthRepository& r) { return asOptional(r.loginWithCredentials("ada@example.com", "secret1")); },
       "authDataSource.loginWithCredentials", "ada@example.com/secret1", "userDataSource.getUser"},
      {"registerUserCredentials",
       [](AuthRepository& r) { return asOptional(r.registerUserCredentials("ada@example.com", "secret1")); },
       "authDataSource.registerUserCredentials", "ada@example.com/secret1", "userDataSource.registerUser"},
      {"facebookLogin", [](AuthRepository& r) { return asOptional(r.facebookLogin(AnyValue("facebook-context"))); },
       "authDataSource.facebookLogin", "context", "userDataSource.getUser"},
      {"facebookRegister", [](AuthRepository& r) { return asOptional(r.facebookRegister(std::nullopt)); },
       "authDataSource.facebookLogin", "no context", "userDataSource.registerUser"},
      {"googleLogin", [](AuthRepository& r) { return asOptional(r.googleLogin("google-id-token")); },
       "authDataSource.googleLogin", "google-id-token", "userDataSource.getUser"},
      {"googleRegister", [](AuthRepository& r) { return asOptional(r.googleRegister("google-id-token")); },
       "authDataSource.googleLogin", "google-id-token", "userDataSource.registerUser"},
  };
}

TEST_F(AuthRepositoryImplTest, ProfileStepStartsOnlyAfterTheAuthenticationStepReturnedAndAnswersItsResponse) {
  for (const auto& c : twoStepCases()) {
    SCOPED_TRACE(c.name);
    auto calls = std::make_shared<CallLog>();
    auto userSource = std::make_shared<FakeUserDataSource>(calls);
    auto authSource = std::make_shared<FakeAuthDataSource>(calls);
    authSource->finishLater = true;  // the authentication step answers from another thread
    AuthRepositoryImpl repo(userSource, authSource);

    const std::optional<UserResponse> answer = runBlocking(c.run(repo));

    // The fake's "returned" entry is written when the delayed authentication step finishes; its
    // place before the profile call shows the repository waited for it.
    EXPECT_THAT(calls->entries(), ElementsAre(c.authCall, c.authCall + " returned", c.profileCall));
    EXPECT_THAT(authSource->arguments, ElementsAre(c.argument));
    // The answer must be the profile source's own canned response, unchanged.
    const UserResponse& expected = c.profileCall == "userDataSource.getUser" ? userSource->getUserAnswer
                                                                               : userSource->registerUserAnswer;
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, expected);
  }
}

TEST_F(AuthRepositoryImplTest, FailureOfEitherStepPassesUpUnchangedAndAFailedAuthenticationSkipsTheProfile) {
  for (const auto& c : twoStepCases()) {
    for (const bool authFails : {true, false}) {
      SCOPED_TRACE(c.name + (authFails ? ": authentication fails" : ": profile step fails"));
      auto calls = std::make_shared<CallLog>();
      auto userSource = std::make_shared<FakeUserDataSource>(calls);
      auto authSource = std::make_shared<FakeAuthDataSource>(calls);
      // A fatal kind and a plain exception: neither is caught or wrapped.
      const std::exception_ptr error =
          authFails ? makeError<NotImplementedError>() : makeError<IllegalStateException>(std::string("backend"));
      (authFails ? static_cast<testing::Scripted&>(*authSource) : *userSource)
          .failWith(authFails ? c.authCall : c.profileCall, error);
      AuthRepositoryImpl repo(userSource, authSource);

      try {
        runBlocking(c.run(repo));
        ADD_FAILURE() << "no error";
      } catch (...) {
        // Comparing throwable addresses shows the very same error was rethrown, not wrapped.
        EXPECT_EQ(asThrowable(std::current_exception()), asThrowable(error));
      }
      if (authFails) {
        // A failed authentication leaves no profile call in the log.
        EXPECT_THAT(calls->entries(), ElementsAre(c.authCall));
      } else {
        EXPECT_THAT(calls->entries(), ElementsAre(c.authCall, c.profileCall));
      }
    }
  }
}

TEST_F(AuthRepositoryImplTest, PassThroughOperationsCallOnlyTheAuthenticationDataSource) {
  runBlocking(repository.forgotPassword("ada@example.com"));
  // The verification flag passes through unchanged both ways.
  auth->emailVerified = false;
  EXPECT_FALSE(runBlocking(repository.isEmailVerified()));
  auth->emailVerified = true;
  EXPECT_TRUE(runBlocking(repository.isEmailVerified()));
  runBlocking(repository.loginAnonymous());
  runBlocking(repository.sendEmailVerification());

  EXPECT_THAT(log->entries(),
              ElementsAre("authDataSource.forgotPassword", "authDataSource.isEmailVerified",
                          "authDataSource.isEmailVerified", "authDataSource.loginAnonymous",
                          "authDataSource.sendEmailVerification"));
  // Only forgotPassword records an argument.
  EXPECT_THAT(auth->arguments, ElementsAre("ada@example.com"));
}

TEST_F(AuthRepositoryImplTest, PassThroughFailuresPassUpUnchanged) {
  const std::vector<std::pair<std::string, std::function<Task<void>(AuthRepository&)>>> cases = {
      {"authDataSource.forgotPassword", [](AuthRepository& r) { return r.forgotPassword("x@example.com"); }},
      {"authDataSource.loginAnonymous", [](AuthRepository& r) { return r.loginAnonymous(); }},
      {"authDataSource.sendEmailVerification", [](AuthRepository& r) { return r.sendEmailVerification(); }},
  };
  for (const auto& [call, run] : cases) {
    SCOPED_TRACE(call);
    const auto error = makeError<IOException>(std::string("offline"));
    auth->failWith(call, error);
    try {
      runBlocking(run(repository));
      ADD_FAILURE() << "no error";
    } catch (...) {
      EXPECT_EQ(asThrowable(std::current_exception()), asThrowable(error));
    }
  }
  // isEmailVerified is checked on its own because it returns a bool, not void.
  const auto error = makeError<IOException>(std::string("offline"));
  auth->failWith("authDataSource.isEmailVerified", error);
  try {
    runBlocking(repository.isEmailVerified());
    ADD_FAILURE() << "no error";
  } catch (...) {
    EXPECT_EQ(asThrowable(std::current_exception()), asThrowable(error));
  }
}

// Writes "collected" when the flow actually runs, so the test can tell when collection happens.
Task<void> recordTokens(std::shared_ptr<CallLog> collected, FlowCollector<std::string> out) {
  collected->add("collected");
  co_await out.emit("fresh-token");
}

TEST_F(AuthRepositoryImplTest, TokenHandsOutTheDataSourceStreamWithoutCollectingIt) {
  auto collected = std::make_shared<CallLog>();
  auth->tokens = flow<std::string>(
      [collected](FlowCollector<std::string> out) { return recordTokens(collected, std::move(out)); });

  // token() resolves to the flow itself, not to a token.
  Flow<std::string> tokens = runBlocking(repository.token());

  EXPECT_THAT(auth->tokenCalls.entries(), ElementsAre("authDataSource.token"));
  // Nothing has been collected yet, so the repository did not consume the stream.
  EXPECT_TRUE(collected->entries().empty());
  // first() runs the flow and yields its single emitted token.
  EXPECT_EQ(runBlocking(tokens.first()), "fresh-token");
  EXPECT_THAT(collected->entries(), ElementsAre("collected"));
  // Token calls go to auth->tokenCalls, so the shared log stays empty.
  EXPECT_TRUE(log->entries().empty());
}

}  // namespace
}  // namespace corvanta

// Two profile reads at once on an empty cache, end to end: both read the empty cache, both
// insert, and the second insert's constraint error becomes NoSessionException.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <exception>
#include <mutex>
#include <vector>

#include "corvanta/core/coroutines/dispatchers.h"
#include "corvanta/core/coroutines/launch.h"
#include "corvanta/data/core/database/sql_errors.h"
#include "corvanta/models/error/no_session_exception.h"
#include "corvanta/models/mappers/profile_mappers.h"
#include "integration/profile_stack.h"
#include "data/user/datasource/concurrent_get_user.h"

namespace corvanta {
namespace {

using ::testing::ElementsAre;

TEST(ProfileEndToEndConcurrencyTest, TwoReadsOnAnEmptyCacheGiveOneAnswerAndOneNoSessionWithTheConstraintError) {
  auto emulator = testing::AuthEmulator::start();
  auto backend = testing::TestBackend::withEmulator(emulator->hostAndPort());
  testing::ProfileStack stack{*emulator, backend};
  const UserResponse registered =
      runBlocking(stack.repository->registerUserCredentials(testing::newEmail(), testing::kPassword));
  runBlocking(stack.cache.dao->deleteProfile(registered.user().email()));
  // Both requests are held at the backend, so both reads of the cache come before either write.
  backend.next({.mode = "delay", .delayMs = 300, .count = 2});

  auto outcomes = std::make_shared<testing::GetUserOutcomes>();
  runBlocking(testing::twoGetUserCallsAtOnce(stack.userDataSource, outcomes));

  EXPECT_THAT(outcomes->answers, ElementsAre(registered));
  ASSERT_EQ(outcomes->errors.size(), 1u);
  const auto* noSession = dynamic_cast<const NoSessionException*>(asThrowable(outcomes->errors[0]));
  ASSERT_NE(noSession, nullptr) << errorText(outcomes->errors[0]);
  EXPECT_TRUE(isErrorOf<SqliteException>(noSession->cause())) << errorText(noSession->cause());
  EXPECT_THAT(stack.cache.rows(), ElementsAre(toProfile(registered)));
}

}  // namespace
}  // namespace corvanta

// Two profile reads at once on an empty cache, end to end: both read the empty cache before
// either writes, and both answer, leaving the one answered row.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <exception>
#include <mutex>
#include <vector>

#include "corvanta/core/coroutines/dispatchers.h"
#include "corvanta/core/coroutines/launch.h"
#include "corvanta/models/mappers/profile_mappers.h"
#include "integration/profile_stack.h"
#include "data/user/datasource/concurrent_get_user.h"

namespace corvanta {
namespace {

using ::testing::ElementsAre;

TEST(ProfileEndToEndConcurrencyTest, TwoReadsOnAnEmptyCacheBothAnswerAndLeaveTheOneAnsweredRow) {
  auto emulator = testing::AuthEmulator::start();
  auto backend = testing::TestBackend::withEmulator(emulator->hostAndPort());
  testing::ProfileStack stack{*emulator, backend};
  const UserResponse registered =
      runBlocking(stack.repository->registerUserCredentials(testing::newEmail(), testing::kPassword));
  runBlocking(stack.cache.dao->deleteProfile(registered.user().email()));
  // Both requests are held at the backend, so both reads of the cache come before either write.
  backend.next({.mode = "delay", .delayMs = 300, .count = 2});

  auto outcomes = std::make_shared<testing::GetUserOutcomes>();
  runBlocking(testing::getUserCallsAtOnce(stack.userDataSource, outcomes, 2));

  for (const auto& error : outcomes->errors) ADD_FAILURE() << errorText(error);
  EXPECT_THAT(outcomes->answers, ElementsAre(registered, registered));
  EXPECT_THAT(stack.cache.rows(), ElementsAre(toProfile(registered)));
}

}  // namespace
}  // namespace corvanta

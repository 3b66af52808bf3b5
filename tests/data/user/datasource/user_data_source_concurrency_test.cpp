// getUser takes no lock: its cache read, request and cache write are separate steps, so two calls
// on an empty cache both insert and the second insert fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "corvanta/core/coroutines/dispatchers.h"
#include "corvanta/core/coroutines/launch.h"
#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/core/coroutines/suspend_cancellable.h"
#include "corvanta/data/core/database/sql_errors.h"
#include "corvanta/data/user/datasource/user_data_source_impl.h"
#include "corvanta/models/error/no_session_exception.h"
#include "corvanta/models/mappers/profile_mappers.h"
#include "data/fake_data_sources.h"
#include "data/user/profile_cache.h"
#include "data/user/datasource/concurrent_get_user.h"

namespace corvanta {
namespace {

using ::testing::ElementsAre;

// Holds every request until `expected` requests have arrived, so all of them read the cache
// before any of them writes.
class RendezvousApi final : public UserApi {
 public:
  explicit RendezvousApi(std::size_t expected) : expected_(expected) {}

  Task<UserResponse> getUser() override { return arrive(this); }
  Task<UserResponse> registerUser() override { return arrive(this); }
  Task<UserResponse> updateUser(User) override { return arrive(this); }

 private:
  static Task<UserResponse> arrive(RendezvousApi* self) {
    auto start = [self](Completion<void> done) {
      std::vector<Completion<void>> release;
      {
        std::lock_guard lock(self->mutex_);
        self->waiting_.push_back(done);
        if (self->waiting_.size() == self->expected_) release.swap(self->waiting_);
      }
      for (auto& waiting : release) waiting.resume();
    };
    auto wait = suspendCancellable<void>(start);  // named: see task.h on g++ 12
    co_await wait;
    co_return testing::sampleResponse();
  }

  std::size_t expected_;
  std::mutex mutex_;
  std::vector<Completion<void>> waiting_;
};

TEST(UserDataSourceConcurrencyTest, TwoCallsOnAnEmptyCacheGiveOneAnswerAndOneNoSessionWithTheConstraintError) {
  testing::ProfileCache cache;
  auto source = std::make_shared<UserDataSourceImpl>(cache.dao, std::make_shared<RendezvousApi>(2));
  auto outcomes = std::make_shared<testing::GetUserOutcomes>();

  runBlocking(testing::twoGetUserCallsAtOnce(source, outcomes));

  EXPECT_THAT(outcomes->answers, ElementsAre(testing::sampleResponse()));
  ASSERT_EQ(outcomes->errors.size(), 1u);
  const auto* noSession = dynamic_cast<const NoSessionException*>(asThrowable(outcomes->errors[0]));
  ASSERT_NE(noSession, nullptr) << errorText(outcomes->errors[0]);
  EXPECT_TRUE(isErrorOf<SqliteException>(noSession->cause())) << errorText(noSession->cause());
  EXPECT_THAT(cache.rows(), ElementsAre(toProfile(testing::sampleResponse())));
}

}  // namespace
}  // namespace corvanta

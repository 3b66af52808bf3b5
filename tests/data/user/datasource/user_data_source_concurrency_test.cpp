// getUser takes no lock across its cache read, request and cache write, yet reads at once never
// fail one another: the write of the answer is decided inside its own transaction, so however
// the calls interleave, each answers and the cache ends with the one answered row.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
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

// Answers at once, so the calls' reads and writes interleave freely across the pool's threads.
class ImmediateApi final : public UserApi {
 public:
  Task<UserResponse> getUser() override { co_return testing::sampleResponse(); }
  Task<UserResponse> registerUser() override { co_return testing::sampleResponse(); }
  Task<UserResponse> updateUser(User) override { co_return testing::sampleResponse(); }
};

TEST(UserDataSourceConcurrencyTest, ManyReadsAtOnceAllAnswerAndLeaveExactlyTheAnsweredRow) {
  constexpr std::size_t kReads = 10000;
  struct Case {
    const char* name;
    std::optional<Profile> cached;
    bool rendezvous;  // every read of the cache before any write, or freely interleaved
  };
  const Case cases[] = {
      {"empty cache, all reads first", std::nullopt, true},
      {"empty cache, interleaved", std::nullopt, false},
      {"another account's row, all reads first", testing::profileOf("earlier@example.com"), true},
      {"another account's row, interleaved", testing::profileOf("earlier@example.com"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ProfileCache cache;
    if (c.cached) runBlocking(cache.dao->insert(*c.cached));
    std::shared_ptr<UserApi> api;
    if (c.rendezvous) {
      api = std::make_shared<RendezvousApi>(kReads);
    } else {
      api = std::make_shared<ImmediateApi>();
    }
    auto source = std::make_shared<UserDataSourceImpl>(cache.dao, api, [] { return std::optional<std::string>(); });
    auto outcomes = std::make_shared<testing::GetUserOutcomes>();

    runBlocking(testing::getUserCallsAtOnce(source, outcomes, kReads));

    ASSERT_TRUE(outcomes->errors.empty()) << outcomes->errors.size() << " failed, first: "
                                          << errorText(outcomes->errors.front());
    EXPECT_EQ(outcomes->answers.size(), kReads);
    EXPECT_EQ(std::count(outcomes->answers.begin(), outcomes->answers.end(), testing::sampleResponse()),
              static_cast<std::ptrdiff_t>(kReads));
    EXPECT_THAT(cache.rows(), ElementsAre(toProfile(testing::sampleResponse())));
  }
}

}  // namespace
}  // namespace corvanta

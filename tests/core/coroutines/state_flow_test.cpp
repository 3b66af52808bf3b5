/*
 * Tests that a MutableStateFlow gives each collector its current value first and then later
 * changes, while collectors run on the default or io dispatcher and test threads set values.
 * Collectors write what they get into shared Seen records, and the test polls those records with
 * eventually because delivery happens on other threads. The cases cover equal sets that change
 * nothing, a slow collector that skips to the newest value, and cancelled collectors that are
 * dropped while the rest still get the change. They also cover setters racing on many threads. A
 * collector ends either through take(n) or by throwing when it sees a marker value.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "corvanta/core/coroutines/coroutines.h"
#include "tests/core/coroutines/runtime_test_support.h"

namespace corvanta {
namespace {

using testing::eventually;
using testing::Gate;
using namespace std::chrono_literals;

// Thread-safe record of the values one collector got: the collector's thread writes it and the
// test thread reads it, so every member takes the mutex, and values() returns a copy that can be
// compared after the lock is released.
class Seen {
 public:
  void add(int value) {
    std::lock_guard lock(mutex_);
    values_.push_back(value);
  }
  std::vector<int> values() const {
    std::lock_guard lock(mutex_);
    return values_;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return values_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int> values_;
};

// Collects exactly `count` values and then ends, so the job's completion means `count` values were
// recorded; `seen` is shared so it stays alive whichever side finishes first.
Task<void> collectState(StateFlow<int> state, std::size_t count, std::shared_ptr<Seen> seen) {
  auto add = [seen](int value) { seen->add(value); };
  co_await state.asFlow().take(count).collect(add);
}

TEST(StateFlowConcurrency, GivesTheCurrentValueThenEachDistinctChange) {
  MutableStateFlow<int> state(0);
  auto seen = std::make_shared<Seen>();
  auto job = launch(Dispatchers::defaultDispatcher(), collectState(state, 3, seen));
  // Waiting until the initial 0 is recorded puts every change below after the collector has taken
  // its first value and gone back to wait.
  ASSERT_TRUE(eventually([&] { return seen->size() == 1; }));

  EXPECT_FALSE(state.setValue(0));  // equal: no change, nobody woken
  EXPECT_TRUE(state.setValue(1));
  ASSERT_TRUE(eventually([&] { return seen->size() == 2; }));
  // Fails because the value is 1, not 5, so nothing changes; the next call moves 1 to 2, which is
  // the third value and ends take(3).
  EXPECT_FALSE(state.compareAndSet(5, 7));
  EXPECT_TRUE(state.compareAndSet(1, 2));
  ASSERT_TRUE(eventually([&] { return job->isCompleted(); }));
  // The trace is the initial 0, then setValue(1), then compareAndSet to 2; the equal setValue(0)
  // and the failed compareAndSet added nothing.
  EXPECT_EQ(seen->values(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(state.value(), 2);
}

// Records the value and then suspends on the gate, so the collector stays inside its action for
// this value until `busy` is opened.
Task<void> recordThenWait(std::shared_ptr<Seen> seen, Gate* busy, int value) {
  seen->add(value);
  co_await busy->wait();
}

// take(2) ends the collector after its second value, which must be whatever the flow held when the
// action for 0 returned.
Task<void> slowCollector(StateFlow<int> state, std::shared_ptr<Seen> seen, Gate* busy) {
  auto action = [seen, busy](int value) { return recordThenWait(seen, busy, value); };
  co_await state.asFlow().take(2).collect(action);
}

TEST(StateFlowConcurrency, ASlowCollectorGetsOnlyTheNewestValue) {
  MutableStateFlow<int> state(0);
  auto seen = std::make_shared<Seen>();
  Gate busy;
  auto job = launch(Dispatchers::defaultDispatcher(), slowCollector(state, seen, &busy));
  ASSERT_TRUE(eventually([&] { return seen->size() == 1; }));
  // All 100 sets land while the collector is still in its action for 0, so by the time it asks
  // again only the last value, 100, is left to give.
  for (int i = 1; i <= 100; ++i) state.setValue(i);
  // Resumes the action for 0; the collector then reads 100 as its second and last value.
  busy.open();
  ASSERT_TRUE(eventually([&] { return job->isCompleted(); }));
  EXPECT_EQ(seen->values(), (std::vector<int>{0, 100}));
}

// Enough collectors that dead waits get swept while live ones wait: a change still reaches
// every collector that is left, and none of the cancelled ones.
TEST(StateFlowConcurrency, CollectorsCancelledWhileWaitingAreDroppedAndTheRestStillGetTheChange) {
  // Half of this first batch are cancelled, and then kCollectors more are started, so `seen` and
  // `jobs` end up with 600 entries that share indices.
  constexpr int kCollectors = 300;
  MutableStateFlow<int> state(0);
  std::vector<std::shared_ptr<Seen>> seen;
  std::vector<std::shared_ptr<Job>> jobs;
  auto startOne = [&] {
    seen.push_back(std::make_shared<Seen>());
    jobs.push_back(launch(Dispatchers::defaultDispatcher(), collectState(state, 2, seen.back())));
  };
  auto allHaveTheFirstValue = [&] {
    for (auto& s : seen) {
      if (s->size() != 1) return false;
    }
    return true;
  };
  for (int i = 0; i < kCollectors; ++i) startOne();
  ASSERT_TRUE(eventually(allHaveTheFirstValue));
  // Cancels the even-indexed first-batch collectors (150 of them) while they wait for their second
  // value; waiting for each to complete makes their waits dead before the newcomers register.
  for (int i = 0; i < kCollectors; i += 2) jobs[i]->cancel();
  for (int i = 0; i < kCollectors; i += 2) ASSERT_TRUE(eventually([&] { return jobs[i]->isCompleted(); }));
  // Newcomers register their waits after the cancelled ones, which is when the sweep runs.
  for (int i = 0; i < kCollectors; ++i) startOne();
  ASSERT_TRUE(eventually(allHaveTheFirstValue));
  std::this_thread::sleep_for(20ms);  // each has gone on from its first value to wait

  EXPECT_TRUE(state.setValue(1));
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    // Even indices below kCollectors are the cancelled ones and must still hold only 0; every
    // other collector, the whole second batch included, must end with 0 then 1.
    if (i < kCollectors && i % 2 == 0) {
      EXPECT_EQ(seen[i]->values(), std::vector<int>{0}) << "cancelled collector " << i;
      continue;
    }
    ASSERT_TRUE(eventually([&] { return jobs[i]->isCompleted(); })) << "collector " << i;
    EXPECT_EQ(seen[i]->values(), (std::vector<int>{0, 1})) << "collector " << i;
  }
}

// Four collectors on the io dispatcher race four setter threads, each setting 2000 values of the
// form t * 10000 + i, so no two threads set the same value (thread 2 sets 20001 to 22000); kLast
// is set only after all setters join.
TEST(StateFlowConcurrency, SettersOnManyThreadsNeverLeaveACollectorBehind) {
  MutableStateFlow<int> state(0);
  constexpr int kLast = -1;
  std::vector<std::shared_ptr<Seen>> seen;
  std::vector<std::shared_ptr<Job>> collectors;
  for (int i = 0; i < 4; ++i) {
    seen.push_back(std::make_shared<Seen>());
    auto ends = [](StateFlow<int> flow, std::shared_ptr<Seen> into) -> Task<void> {
      auto add = [into](int value) { into->add(value); };
      // onEach records every delivered value, and map turns each one into whether it is the marker
      // kLast.
      auto untilLast = flow.asFlow().onEach(add).map([](int value) { return value == kLast; });
      // Throwing on kLast is the only way these collectors stop, so a completed collector has seen
      // the marker.
      auto keepGoing = [](bool last) -> Task<void> {
        if (last) throw IllegalStateException(std::optional<std::string>("last value seen"));
        co_return;
      };
      co_await untilLast.collect(keepGoing);
    };
    collectors.push_back(launch(Dispatchers::io(), ends(state, seen.back())));
  }
  std::vector<std::thread> setters;
  for (int t = 0; t < 4; ++t) {
    setters.emplace_back([&state, t] {
      for (int i = 1; i <= 2000; ++i) state.setValue(t * 10000 + i);
    });
  }
  for (auto& setter : setters) setter.join();
  state.setValue(kLast);
  for (std::size_t i = 0; i < collectors.size(); ++i) {
    ASSERT_TRUE(eventually([&] { return collectors[i]->isCompleted(); }));
    // The completion error must be the thrown IllegalStateException, which shows that the
    // collection ended on kLast and in no other way.
    EXPECT_TRUE(isErrorOf<IllegalStateException>(collectors[i]->completionError()));
    auto values = seen[i]->values();
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), kLast);
    // Neighbouring delivered values must differ: however many sets land between two deliveries, a
    // collector is given a value only when it differs from the one before.
    for (std::size_t k = 1; k < values.size(); ++k) EXPECT_NE(values[k], values[k - 1]);
  }
}

}  // namespace
}  // namespace corvanta

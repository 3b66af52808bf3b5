/*
 * Checks AsyncMutex under concurrency: eight coroutines on the io dispatcher fight over it while
 * suspending inside the critical section, a queued waiter is cancelled before it gets the lock,
 * and a cancel races the hand-over of a free lock over many rounds. Each test polls Job completion
 * with eventually, then checks the jobs' errors and that the mutex ends unlocked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "corvanta/core/coroutines/coroutines.h"
#include "tests/core/coroutines/runtime_test_support.h"

namespace corvanta {
namespace {

using testing::eventually;

// Shared by all incrementing tasks: inside counts the current holders, mostInside keeps the
// highest count seen, and counter is read before a suspension and written after it, so two
// overlapping holders would lose an update.
struct Shared {
  AsyncMutex mutex;
  std::atomic<int> inside{0};
  std::atomic<int> mostInside{0};
  int counter = 0;  // guarded by `mutex` only
};

Task<void> noop() { co_return; }

Task<void> incrementMany(Shared* shared, std::shared_ptr<Dispatcher> elsewhere, int times) {
  for (int i = 0; i < times; ++i) {
    auto guard = co_await shared->mutex.scopedLock();
    int now = ++shared->inside;
    int most = shared->mostInside.load();
    // A lock-free max: on failure compare_exchange_weak reloads most, and the loop stops once
    // mostInside is at least now.
    while (now > most && !shared->mostInside.compare_exchange_weak(most, now)) {
    }
    int read = shared->counter;
    // A real suspension inside the critical section: other tasks run meanwhile.
    co_await withContext(elsewhere, noop());
    shared->counter = read + 1;
    --shared->inside;
  }
}

// Eight jobs of 50 increments each must give exactly 400, and a peak of one holder shows no two
// tasks were ever inside together, even across the suspension.
TEST(AsyncMutexConcurrency, OneHolderAtATimeAcrossSuspensions) {
  Shared shared;
  auto elsewhere = std::make_shared<ThreadPoolDispatcher>("elsewhere", 2);
  std::vector<std::shared_ptr<Job>> jobs;
  for (int i = 0; i < 8; ++i) jobs.push_back(launch(Dispatchers::io(), incrementMany(&shared, elsewhere, 50)));
  for (auto& job : jobs) {
    ASSERT_TRUE(eventually([&] { return job->isCompleted(); }));
    EXPECT_EQ(job->completionError(), nullptr);
  }
  EXPECT_EQ(shared.counter, 8 * 50);
  EXPECT_EQ(shared.mostInside.load(), 1);
  EXPECT_FALSE(shared.mutex.isLocked());
}

Task<void> lockAndRecord(AsyncMutex* mutex, std::atomic<bool>* held) {
  auto guard = co_await mutex->scopedLock();
  *held = true;
}

// The test thread holds the lock first; the 20 ms sleeps give first time to queue before second
// does. Cancelling first must end it with CancellationException while second keeps waiting, and
// the later unlock must go to second alone.
TEST(AsyncMutexConcurrency, ACancelledWaiterLeavesTheQueueAndNeverHoldsTheLock) {
  AsyncMutex mutex;
  ASSERT_TRUE(mutex.tryLock());
  EXPECT_FALSE(mutex.tryLock());
  std::atomic<bool> firstHeld{false};
  std::atomic<bool> secondHeld{false};
  auto first = launch(Dispatchers::io(), lockAndRecord(&mutex, &firstHeld));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto second = launch(Dispatchers::io(), lockAndRecord(&mutex, &secondHeld));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  first->cancel();
  ASSERT_TRUE(eventually([&] { return first->isCompleted(); }));
  EXPECT_TRUE(isErrorOf<CancellationException>(first->completionError()));
  EXPECT_FALSE(second->isCompleted());

  mutex.unlock();
  ASSERT_TRUE(eventually([&] { return second->isCompleted(); }));
  EXPECT_EQ(second->completionError(), nullptr);
  EXPECT_FALSE(firstHeld);
  EXPECT_TRUE(secondHeld);
  EXPECT_FALSE(mutex.isLocked());
}

Task<void> announceThenLock(AsyncMutex* mutex, std::atomic<bool>* started) {
  *started = true;
  auto guard = co_await mutex->scopedLock();
}

// A cancel that lands while a free lock is being handed over must not strand the lock: either
// the waiter got it (and its guard gave it back) or nobody did.
TEST(AsyncMutexConcurrency, ACancelRacingTheGrantOfAFreeLockNeverStrandsIt) {
  AsyncMutex mutex;
  // Each round launches a waiter on the free lock, then cancels it after a spin of round % 256
  // iterations, from 0 up to 255, so the cancel falls at a different point of the grant.
  for (int round = 0; round < 30000; ++round) {
    std::atomic<bool> started{false};
    auto job = launch(Dispatchers::io(), announceThenLock(&mutex, &started));
    while (!started) {
    }
    // A little jitter spreads the cancel over the whole grant.
    std::atomic<int> spin{round % 256};
    while (spin.fetch_sub(1, std::memory_order_relaxed) > 0) {
    }
    job->cancel();
    ASSERT_TRUE(eventually([&] { return job->isCompleted(); }));
    ASSERT_FALSE(mutex.isLocked()) << "lock stranded in round " << round;
  }
}

}  // namespace
}  // namespace corvanta

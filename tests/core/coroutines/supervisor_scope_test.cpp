/*
 * Tests SupervisorScope: a child launched into it can fail or be cancelled without ending its
 * siblings or the scope, and the scope still takes new children until it is cancelled. The shared
 * host scope runs its tasks on the default dispatcher. An end handler given to launch runs exactly
 * once, on one of the scope's threads, never on the caller's thread. Children wait on
 * ExternalOperation objects that the test answers by hand, and the test polls job state with
 * eventually.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corvanta/core/coroutines/coroutines.h"
#include "tests/core/coroutines/runtime_test_support.h"

namespace corvanta {
namespace {

using testing::eventually;
using testing::ExternalOperation;

// Throws before any suspension; the co_return only makes this a coroutine, so the exception
// reaches the caller through the task's completion error.
Task<void> failNow() {
  throw IllegalStateException(std::optional<std::string>("collection failed"));
  co_return;
}

// Stores the operation's answer in `got`, which is atomic because the test reads it from its own
// thread.
Task<void> waitFor(ExternalOperation<int>* operation, std::atomic<int>* got) {
  *got = co_await operation->wait();
}

TEST(SupervisorScopeConcurrency, AFailedOrCancelledChildTouchesNoOtherChild) {
  // A two-thread pool, so that children run off the test thread.
  SupervisorScope scope(std::make_shared<ThreadPoolDispatcher>("host", 2));
  ExternalOperation<int> cancelledOne;
  ExternalOperation<int> survivorOne;
  std::atomic<int> cancelledGot{0};
  std::atomic<int> survivorGot{0};

  auto survivor = scope.launch(waitFor(&survivorOne, &survivorGot));
  auto failed = scope.launch(failNow());
  auto cancelled = scope.launch(waitFor(&cancelledOne, &cancelledGot));
  // Both waits must be registered first, so the cancel hits a suspended wait rather than a child
  // that has not reached its operation.
  ASSERT_TRUE(eventually([&] { return cancelledOne.pending() == 1 && survivorOne.pending() == 1; }));
  cancelled->cancel();

  ASSERT_TRUE(eventually([&] { return failed->isCompleted() && cancelled->isCompleted(); }));
  EXPECT_EQ(errorMessage(failed->completionError()), "collection failed");
  EXPECT_TRUE(isErrorOf<CancellationException>(cancelled->completionError()));
  // The survivor is still waiting on survivorOne, untouched by one sibling failing and another
  // being cancelled, and the scope stays active as well.
  EXPECT_TRUE(survivor->isActive());
  EXPECT_TRUE(scope.job()->isActive());

  // Returns true because the survivor's wait is still live, and the survivor then ends normally
  // with 8.
  EXPECT_TRUE(survivorOne.answer(8));
  ASSERT_TRUE(eventually([&] { return survivor->isCompleted(); }));
  EXPECT_EQ(survivor->completionError(), nullptr);
  EXPECT_EQ(survivorGot.load(), 8);

  // The scope still takes new children afterwards; cancelling it cancels them all.
  ExternalOperation<int> late;
  std::atomic<int> lateGot{0};
  auto lateChild = scope.launch(waitFor(&late, &lateGot));
  ASSERT_TRUE(eventually([&] { return late.pending() == 1; }));
  // Cancelling the scope itself reaches the child still waiting on `late`.
  scope.cancel();
  ASSERT_TRUE(eventually([&] { return lateChild->isCompleted(); }));
  EXPECT_TRUE(isErrorOf<CancellationException>(lateChild->completionError()));
}

TEST(SupervisorScopeConcurrency, TheHostScopeRunsOnTheDefaultDispatcher) {
  auto& scope = SupervisorScope::hostScope();
  // Every call returns the same object.
  EXPECT_EQ(&scope, &SupervisorScope::hostScope());
  EXPECT_EQ(scope.dispatcher(), Dispatchers::defaultDispatcher());
  std::atomic<Dispatcher*> ranOn{nullptr};
  // Records Dispatcher::current() from inside the task, which is the dispatcher it actually ran
  // on.
  auto record = [](std::atomic<Dispatcher*>* where) -> Task<void> {
    *where = Dispatcher::current();
    co_return;
  };
  auto job = scope.launch(record(&ranOn));
  ASSERT_TRUE(eventually([&] { return job->isCompleted(); }));
  EXPECT_EQ(ranOn.load(), Dispatchers::defaultDispatcher().get());
}

Task<void> endAtOnce() { co_return; }

// What an end handler saw.
struct EndSeen {
  std::mutex mutex;
  int calls = 0;
  std::thread::id thread;
  bool cancelled = false;
  std::exception_ptr error;
};

// The handler counts its calls and records its thread, the ended job's cancelled flag and its
// error; `seen` is shared so the test can inspect it after the handler has run.
SupervisorScope::EndHandler recordEnd(std::shared_ptr<EndSeen> seen) {
  return [seen](const Job& ended) {
    std::lock_guard lock(seen->mutex);
    ++seen->calls;
    seen->thread = std::this_thread::get_id();
    seen->cancelled = ended.isCancelled();
    seen->error = ended.completionError();
  };
}

TEST(SupervisorScopeConcurrency, TheEndHandlerRunsOnceOnTheScopesThreadsNeverInsideLaunch) {
  struct Case {
    const char* name;
    std::function<Task<void>()> task;
    bool cancelScopeFirst;
    bool cancelled;
    const char* error;  // message of the error the task ended with, or null
  };
  // `never` is never answered, so the third case's child can end only through the scope's
  // cancellation.
  ExternalOperation<int> never;
  std::atomic<int> unused{0};
  const std::vector<Case> cases = {
      {"ends at once", endAtOnce, false, false, nullptr},
      {"fails at once", failNow, false, false, "collection failed"},
      {"child of a cancelled scope", [&] { return waitFor(&never, &unused); }, true, true, "Job was cancelled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SupervisorScope scope(std::make_shared<ThreadPoolDispatcher>("host", 2));
    if (c.cancelScopeFirst) scope.cancel();
    // Repeated: a task that ends at once races the caller, which is what this guards against.
    for (int round = 0; round < 200; ++round) {
      auto seen = std::make_shared<EndSeen>();
      // If the task ends at once, the handler could run before launch returns; the handler's
      // thread is checked below to rule that out.
      auto job = scope.launch(c.task(), recordEnd(seen));
      ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(seen->mutex);
        return seen->calls > 0;
      }));
      std::lock_guard lock(seen->mutex);
      ASSERT_EQ(seen->calls, 1);
      // Compared with the test thread, which is the one that called launch.
      ASSERT_NE(seen->thread, std::this_thread::get_id()) << "ran inside launch in round " << round;
      EXPECT_TRUE(job->isCompleted());
      EXPECT_EQ(seen->cancelled, c.cancelled);
      EXPECT_EQ(seen->error == nullptr, c.error == nullptr);
      if (c.error) {
        EXPECT_EQ(errorMessage(seen->error), c.error);
      }
    }
  }
}

}  // namespace
}  // namespace corvanta

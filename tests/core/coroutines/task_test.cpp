#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/core/error/throwable.h"
#include "tests/core/coroutines/runtime_test_support.h"

namespace corvanta {
namespace {

using testing::eventually;
using testing::ExternalOperation;
using namespace std::chrono_literals;

Task<int> valueOf(int value) { co_return value; }
Task<int> failWith(std::string message) {
  throw IllegalStateException(std::optional<std::string>(message));
  co_return 0;
}
Task<int> sumOfChain(int depth) {
  int sum = 0;
  for (int i = 0; i < depth; ++i) sum += co_await valueOf(1);
  co_return sum;
}

TEST(TaskConcurrency, ValuesAndErrorsReachTheAwaiter) {
  EXPECT_EQ(runBlocking(valueOf(7)), 7);
  // Many awaits that finish without suspending must not grow the stack.
  EXPECT_EQ(runBlocking(sumOfChain(200000)), 200000);
  try {
    runBlocking(failWith("boom"));
    FAIL() << "no error";
  } catch (const IllegalStateException& error) {
    EXPECT_EQ(error.message(), "boom");
  }
}

// Where each step of a withContext ran.
struct Trace {
  Dispatcher* before = nullptr;
  Dispatcher* inside = nullptr;
  Dispatcher* after = nullptr;
  std::string error;
};

Task<int> recordAndMaybeFail(Trace* trace, bool fail) {
  trace->inside = Dispatcher::current();
  if (fail) throw IllegalArgumentException(std::optional<std::string>("child failed"));
  co_return 5;
}

Task<void> hopThereAndBack(Trace* trace, std::shared_ptr<Dispatcher> home, std::shared_ptr<Dispatcher> other,
                           bool fail) {
  co_await switchTo(home);
  trace->before = Dispatcher::current();
  try {
    int value = co_await withContext(other, recordAndMaybeFail(trace, fail));
    EXPECT_EQ(value, 5);
  } catch (const IllegalArgumentException& error) {
    trace->error = error.message().value_or("");
  }
  trace->after = Dispatcher::current();
}

TEST(TaskConcurrency, WithContextRunsTheChildThereAndResumesTheCallerAtHome) {
  auto home = std::make_shared<ThreadPoolDispatcher>("home", 2);
  auto other = std::make_shared<ThreadPoolDispatcher>("other", 2);
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "child fails" : "child succeeds");
    Trace trace;
    runBlocking(hopThereAndBack(&trace, home, other, fail));
    EXPECT_EQ(trace.before, home.get());
    EXPECT_EQ(trace.inside, other.get());
    EXPECT_EQ(trace.after, home.get());
    EXPECT_EQ(trace.error, fail ? "child failed" : "");
  }
}

Task<int> waitOn(ExternalOperation<int>* operation) { co_return co_await operation->wait(); }

TEST(RunBlockingConcurrency, OnAnIoThreadWithTheAnswerFromAnotherThread) {
  ExternalOperation<int> operation;
  std::promise<int> result;
  Dispatchers::io()->post([&] { result.set_value(runBlocking(waitOn(&operation))); });
  ASSERT_TRUE(eventually([&] { return operation.pending() == 1; }));
  std::thread([&] { EXPECT_TRUE(operation.answer(42)); }).join();
  auto future = result.get_future();
  ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(future.get(), 42);
}

TEST(RunBlockingConcurrency, EveryIoWorkerInsideRunBlockingStillFinishes) {
  const std::size_t workers = Dispatchers::ioThreadCount();
  ExternalOperation<int> operation;
  std::atomic<std::size_t> finished{0};
  std::atomic<int> sum{0};
  for (std::size_t i = 0; i < workers; ++i) {
    Dispatchers::io()->post([&] {
      sum += runBlocking(waitOn(&operation));
      ++finished;
    });
  }
  // Each waiting runBlocking holds its worker, so all of them are inside it at once here.
  ASSERT_TRUE(eventually([&] { return operation.pending() == workers; }));
  std::thread answers([&] {
    for (std::size_t i = 0; i < workers; ++i) operation.answer(1);
  });
  answers.join();
  ASSERT_TRUE(eventually([&] { return finished == workers; }));
  EXPECT_EQ(sum.load(), static_cast<int>(workers));
}

// The worker that hands the caller back to runBlocking's loop must be done with that loop
// before runBlocking can return and destroy it (ThreadSanitizer watches this one).
TEST(RunBlockingConcurrency, WithContextOnAnotherPoolIsDoneWithTheLoopWhenRunBlockingReturns) {
  for (int i = 0; i < 20000; ++i) {
    ASSERT_EQ(runBlocking(withContext(Dispatchers::io(), valueOf(i))), i);
  }
}

TEST(RunBlockingConcurrency, RethrowsTheTasksErrorAndEndsAfterASwitchAway) {
  ExternalOperation<int> operation;
  std::thread late([&] {
    ASSERT_TRUE(eventually([&] { return operation.pending() == 1; }));
    operation.fail(makeError<IOException>(std::optional<std::string>("transport down")));
  });
  try {
    runBlocking(waitOn(&operation));
    ADD_FAILURE() << "no error";
  } catch (const IOException& error) {
    EXPECT_EQ(error.message(), "transport down");
  }
  late.join();

  // A task that ends on another dispatcher still wakes the loop.
  auto endElsewhere = [](std::shared_ptr<Dispatcher> there) -> Task<int> {
    co_await switchTo(there);
    co_return 3;
  };
  EXPECT_EQ(runBlocking(endElsewhere(Dispatchers::io())), 3);
}

Task<void> leaveWorkOnTheLoop(std::atomic<int>* ran) {
  CoroutineContext context = co_await currentContext();
  context.dispatcher->post([ran] { ++*ran; });
}

// Each thread keeps its loop for later calls: what an ended call left queued on it is dropped,
// never run inside a later call on the same thread.
TEST(RunBlockingConcurrency, WorkAnEndedCallLeftOnTheLoopNeverRunsInALaterOne) {
  std::atomic<int> ran{0};
  runBlocking(leaveWorkOnTheLoop(&ran));
  ExternalOperation<int> operation;  // the later call waits, so its loop turns
  std::thread answer([&] {
    ASSERT_TRUE(eventually([&] { return operation.pending() == 1; }));
    operation.answer(5);
  });
  EXPECT_EQ(runBlocking(waitOn(&operation)), 5);
  answer.join();
  EXPECT_EQ(ran.load(), 0);
}

Task<int> waitAtEachDepth(int depth, ExternalOperation<int>* operation) {
  const int here = co_await operation->wait();
  if (depth == 0) co_return here;
  co_return here + runBlocking(waitAtEachDepth(depth - 1, operation));
}

// Calls nested deeper than the loops a thread keeps each turn a loop of their own.
TEST(RunBlockingConcurrency, NestedCallsWaitAtEveryDepth) {
  constexpr int kDepth = 6;
  ExternalOperation<int> operation;
  std::thread answers([&] {
    for (int i = 0; i <= kDepth; ++i) {
      ASSERT_TRUE(eventually([&] { return operation.pending() == 1; }));
      operation.answer(1);
    }
  });
  EXPECT_EQ(runBlocking(waitAtEachDepth(kDepth, &operation)), kDepth + 1);
  answers.join();
}

}  // namespace
}  // namespace corvanta

/*
 * Tests suspendCancellable, which turns a callback-style operation into a task: a start function
 * receives a Completion, and the awaiting task resumes with the first value or error given to it.
 * Cases cover answers from other threads, an answer given before start returns, a start that
 * throws, and resumption on the task's own dispatcher. Cancellation ends a wait at once, drops the
 * late answer and runs handlers from invokeOnCancellation. Further tests cover Job parent and
 * child links, delay, join and ensureActive. WaitRecord, filled in by waitAndRecord, lets the test
 * see from its own thread how a wait ended.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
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

// How a case's external operation answers its Completion.
using Answer = std::function<void(Completion<int>)>;

struct BridgeCase {
  const char* name;
  Answer answer;
  int value;                  // expected when `error` is empty
  std::string error;          // expected message of the IllegalStateException
};

// The case's Answer is the start function itself, so the task resumes with whatever that Answer
// gives its Completion.
Task<int> bridge(Answer answer) {
  co_return co_await suspendCancellable<int>(std::move(answer));
}

// Builds the exception_ptr handed to Completion::fail.
std::exception_ptr failure(const char* message) {
  return makeError<IllegalStateException>(std::optional<std::string>(message));
}

TEST(SuspendCancellableConcurrency, TheFirstAnswerWinsFromAnyThread) {
  const BridgeCase cases[] = {
      {"value from another thread",
       [](Completion<int> done) { std::thread([done] { done.resume(1); }).detach(); }, 1, ""},
      {"error from another thread",
       [](Completion<int> done) { std::thread([done] { done.fail(failure("remote")); }).detach(); }, 0, "remote"},
      {"value before start returns", [](Completion<int> done) { EXPECT_TRUE(done.resume(2)); }, 2, ""},
      {"start throws", [](Completion<int>) { throw IllegalStateException(std::optional<std::string>("bad start")); },
       0, "bad start"},
      {"later answers are ignored",
       [](Completion<int> done) {
         EXPECT_TRUE(done.resume(3));
         // After the first resume, later resume and fail calls return false and the Completion
         // reports itself inactive, so 3 is what the task gets.
         EXPECT_FALSE(done.resume(4));
         EXPECT_FALSE(done.fail(failure("too late")));
         EXPECT_FALSE(done.isActive());
       },
       3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A value case must return c.value with an empty c.error; an error case must throw
    // IllegalStateException with that message, and if it returned instead, the empty-error check
    // fails.
    try {
      EXPECT_EQ(runBlocking(bridge(c.answer)), c.value);
      EXPECT_EQ(c.error, "");
    } catch (const IllegalStateException& error) {
      EXPECT_EQ(error.message(), c.error);
    }
  }
}

// The flags are atomics written on the task's thread and read by the test; resumedOn is a plain
// pointer, read only after the job is seen completed.
struct WaitRecord {
  std::atomic<bool> answered{false};
  std::atomic<bool> cancelledSeen{false};
  Dispatcher* resumedOn = nullptr;
};

// Records the outcome on the task's own thread; the CancellationException is rethrown so the job
// still ends cancelled.
Task<void> waitAndRecord(ExternalOperation<int>* operation, WaitRecord* record) {
  try {
    co_await operation->wait();
    record->answered = true;
    record->resumedOn = Dispatcher::current();
  } catch (const CancellationException&) {
    record->cancelledSeen = true;
    throw;
  }
}

TEST(SuspendCancellableConcurrency, AnAnswerResumesTheTaskOnItsOwnDispatcher) {
  auto pool = std::make_shared<ThreadPoolDispatcher>("pool", 2);
  ExternalOperation<int> operation;
  WaitRecord record;
  auto job = launch(pool, waitAndRecord(&operation, &record));
  ASSERT_TRUE(eventually([&] { return operation.pending() == 1; }));
  // The answer comes from a fresh thread that is joined at once, yet the task must resume on
  // `pool`, not on the answering thread.
  std::thread([&] { EXPECT_TRUE(operation.answer(1)); }).join();
  ASSERT_TRUE(eventually([&] { return job->isCompleted(); }));
  EXPECT_TRUE(record.answered);
  EXPECT_EQ(record.resumedOn, pool.get());
  EXPECT_EQ(job->completionError(), nullptr);
}

TEST(CancellationConcurrency, CancellingAWaitEndsItAtOnceAndDropsTheLateAnswer) {
  ExternalOperation<int> operation;
  WaitRecord record;
  auto job = launch(Dispatchers::io(), waitAndRecord(&operation, &record));
  ASSERT_TRUE(eventually([&] { return operation.pending() == 1; }));

  // Cancels while the operation still holds the task's Completion.
  job->cancel();
  // The operation never answered, yet the task has ended.
  ASSERT_TRUE(eventually([&] { return job->isCompleted(); }));
  EXPECT_TRUE(record.cancelledSeen);
  EXPECT_TRUE(isErrorOf<CancellationException>(job->completionError()));
  // cancellationCause and completionError must be the same exception_ptr.
  EXPECT_EQ(job->completionError(), job->cancellationCause());

  // The operation was not withdrawn: it still answers, and the answer goes nowhere.
  EXPECT_EQ(operation.pending(), 1u);
  // ExternalOperation removes a wait only when it answers it, so the wait is still pending, but
  // the cancel already ended that Completion and the answer returns false.
  EXPECT_FALSE(operation.answer(9));
  EXPECT_FALSE(record.answered);
}

TEST(CancellationConcurrency, ACancelledTaskStartsNoOperation) {
  std::atomic<int> starts{0};
  auto counting = [](std::atomic<int>* counter) -> Task<void> {
    auto start = [counter](Completion<void> done) {
      ++*counter;
      done.resume();
    };
    co_await suspendCancellable<void>(start);
  };
  // The parent is cancelled before launch, so the child starts cancelled and its start function
  // must never run, which leaves starts at 0.
  auto parent = Job::create();
  parent->cancel();
  auto job = launch(Dispatchers::io(), counting(&starts), parent);
  ASSERT_TRUE(eventually([&] { return job->isCompleted(); }));
  EXPECT_TRUE(isErrorOf<CancellationException>(job->completionError()));
  EXPECT_EQ(starts.load(), 0);
}

TEST(CancellationConcurrency, CancellingAParentCancelsEveryChildBelowIt) {
  ExternalOperation<int> operation;
  auto root = Job::create();
  auto middle = Job::create(root);
  WaitRecord first;
  WaitRecord second;
  // `a` sits two levels below root through `middle`, and `b` directly below root; both wait on one
  // operation, so pending reaches 2.
  auto a = launch(Dispatchers::io(), waitAndRecord(&operation, &first), middle);
  auto b = launch(Dispatchers::io(), waitAndRecord(&operation, &second), root);
  ASSERT_TRUE(eventually([&] { return operation.pending() == 2; }));

  root->cancel();
  ASSERT_TRUE(eventually([&] { return a->isCompleted() && b->isCompleted(); }));
  EXPECT_TRUE(middle->isCancelled());
  EXPECT_TRUE(first.cancelledSeen);
  EXPECT_TRUE(second.cancelledSeen);
  // A job made under a cancelled parent starts cancelled.
  EXPECT_TRUE(Job::create(middle)->isCancelled());
}

// Children leave their parent when they end or are dropped unstarted, from the head, the middle
// and the tail of its list; a later cancel reaches exactly the ones still running.
TEST(CancellationConcurrency, ChildrenThatEndedOrWereDroppedLeaveTheirParent) {
  auto parent = Job::create();
  std::vector<std::shared_ptr<Job>> children;
  for (int i = 0; i < 6; ++i) children.push_back(Job::create(parent));
  { auto dropped = Job::create(parent); }
  // Children 0, 2 and 5 end, and 3 is dropped, which takes entries from the head, middle and tail;
  // only 1 and 4 are left running.
  for (int i : {0, 2, 5}) children[i]->complete(nullptr);
  children[3].reset();  // dropped without ever running

  parent->cancel();
  // Children that already ended are not marked cancelled by the parent's later cancel.
  for (int i : {0, 2, 5}) EXPECT_FALSE(children[i]->isCancelled()) << "child " << i;
  for (int i : {1, 4}) EXPECT_TRUE(children[i]->isCancelled()) << "child " << i;
  // Ending after the parent's cancel is still safe.
  children[1]->complete(nullptr);
  children[4].reset();
}

TEST(CancellationConcurrency, AnOperationCanWithdrawItselfOnCancellation) {
  std::atomic<bool> withdrawn{false};
  std::atomic<bool> started{false};
  auto withdrawable = [](std::atomic<bool>* startedFlag, std::atomic<bool>* withdrawnFlag) -> Task<void> {
    // The start never resumes the Completion, so the task can end only by cancellation, which must
    // run the handler registered here.
    auto start = [startedFlag, withdrawnFlag](Completion<void> done) {
      done.invokeOnCancellation([withdrawnFlag] { *withdrawnFlag = true; });
      *startedFlag = true;
    };
    co_await suspendCancellable<void>(start);
  };
  auto job = launch(Dispatchers::io(), withdrawable(&started, &withdrawn));
  ASSERT_TRUE(eventually([&] { return started.load(); }));
  EXPECT_FALSE(withdrawn);
  job->cancel();
  ASSERT_TRUE(eventually([&] { return job->isCompleted(); }));
  EXPECT_TRUE(withdrawn);
}

TEST(CancellationConcurrency, DelayWaitsAndACancelledDelayEndsAtOnce) {
  auto begin = std::chrono::steady_clock::now();
  // Awaited through runBlocking, so at least 30 ms must have passed when it returns.
  runBlocking(delay(30ms));
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 30ms);

  // An hour-long delay can end within the test's wait only through cancellation; the 10 ms sleep
  // gives the sleeper time to reach its delay.
  auto sleeper = []() -> Task<void> { co_await delay(std::chrono::hours(1)); };
  auto job = launch(Dispatchers::io(), sleeper());
  std::this_thread::sleep_for(10ms);
  job->cancel();
  ASSERT_TRUE(eventually([&] { return job->isCompleted(); }));
  EXPECT_TRUE(isErrorOf<CancellationException>(job->completionError()));
}

TEST(CancellationConcurrency, EnsureActiveAndJoinFollowTheJob) {
  ExternalOperation<int> operation;
  WaitRecord record;
  auto worker = launch(Dispatchers::io(), waitAndRecord(&operation, &record));
  // Joins the target, then checks its own job with ensureActive, so the joiner ends with an error
  // only when it was cancelled itself.
  auto joinThenCheck = [](std::shared_ptr<Job> target) -> Task<void> {
    co_await target->join();
    co_await ensureActive();
  };
  auto joiner = launch(Dispatchers::io(), joinThenCheck(worker));
  ASSERT_TRUE(eventually([&] { return operation.pending() == 1; }));
  // The worker is waiting on the operation, so the joiner is still held in its join.
  EXPECT_FALSE(joiner->isCompleted());

  // The joiner's own cancellation ends its join; the joined job runs on.
  joiner->cancel();
  ASSERT_TRUE(eventually([&] { return joiner->isCompleted(); }));
  EXPECT_TRUE(isErrorOf<CancellationException>(joiner->completionError()));
  // The worker is still waiting on its operation; cancelling the joiner did not reach it.
  EXPECT_FALSE(worker->isCompleted());

  // A join sees the end of the joined job but not its error.
  auto secondJoiner = launch(Dispatchers::io(), joinThenCheck(worker));
  // The worker ends cancelled; secondJoiner's join returns and it completes with no error.
  worker->cancel();
  ASSERT_TRUE(eventually([&] { return secondJoiner->isCompleted(); }));
  EXPECT_EQ(secondJoiner->completionError(), nullptr);
}

}  // namespace
}  // namespace corvanta

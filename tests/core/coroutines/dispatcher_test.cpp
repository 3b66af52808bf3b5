#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <memory>
#include <thread>
#include <vector>

#include <asio/steady_timer.hpp>

#include "corvanta/core/coroutines/coroutines.h"
#include "tests/core/coroutines/runtime_test_support.h"

namespace corvanta {
namespace {

using testing::eventually;
using testing::ExternalOperation;
using testing::Gate;
using testing::threadCount;
using namespace std::chrono_literals;

// A one-thread pool that counts the resumptions posted to it.
class CountingDispatcher final : public Dispatcher {
 public:
  CountingDispatcher() : Dispatcher("counting") {}
  void post(std::function<void()> work) override { pool_->post(std::move(work)); }
  void resume(std::coroutine_handle<> handle) override {
    ++resumptions;
    pool_->post([this, handle] {
      RunningScope running(this);
      handle.resume();
    });
  }
  std::atomic<int> resumptions{0};

 private:
  std::shared_ptr<ThreadPoolDispatcher> pool_ = std::make_shared<ThreadPoolDispatcher>("counted", 1);
};

Task<void> answerThenWaitBlocking(ExternalOperation<int>* operation, Gate* answeredSeen) {
  operation->answer(1);
  // Blocks this worker until the answered task has run on its own dispatcher.
  runBlocking(answeredSeen->waitNonCancellable());
  co_return;
}

Task<void> awaitThenOpen(ExternalOperation<int>* operation, Gate* answeredSeen) {
  co_await operation->wait();
  answeredSeen->open();
}

TEST(HeldWaitersConcurrency, AWorkerThatBlocksAfterAnsweringAWaiterLetsItGoFirst) {
  auto waiting = std::make_shared<ThreadPoolDispatcher>("waiting", 1);
  auto answering = std::make_shared<ThreadPoolDispatcher>("answering", 1);
  ExternalOperation<int> operation;
  Gate answeredSeen;
  auto waiter = launch(waiting, awaitThenOpen(&operation, &answeredSeen));
  ASSERT_TRUE(eventually([&] { return operation.pending() == 1; }));
  auto answerer = launch(answering, answerThenWaitBlocking(&operation, &answeredSeen));
  const bool ended = eventually([&] { return answerer->isCompleted(); }, 5000ms);
  if (!ended) answeredSeen.open();  // frees the blocked worker so the test can end
  EXPECT_TRUE(ended) << "the answered task was held back while its answerer blocked waiting for it";
  EXPECT_TRUE(eventually([&] { return waiter->isCompleted(); }));
}

// Emits one value, then works on in the same handler before the stream ends.
Task<void> oneValueThenSlowEnd(Gate* go, FlowCollector<int> out) {
  co_await go->wait();
  co_await out.emit(7);
  std::this_thread::sleep_for(30ms);
}

Task<void> collectInto(Flow<int> values, std::vector<int>* seen) {
  auto keep = [seen](int value) { seen->push_back(value); };
  Task<void> collecting = values.collect(keep);
  co_await std::move(collecting);
}

TEST(HeldWaitersConcurrency, AStreamsLastValueAndItsEndWakeTheCollectorOnce) {
  auto collecting = std::make_shared<CountingDispatcher>();
  auto producing = std::make_shared<ThreadPoolDispatcher>("producing", 1);
  Gate go;
  auto values = flow<int>([&go](FlowCollector<int> out) { return oneValueThenSlowEnd(&go, std::move(out)); })
                    .flowOn(producing);
  std::vector<int> seen;
  auto job = launch(collecting, collectInto(values, &seen));
  // The collector waits for the value before the producer may send it.
  ASSERT_TRUE(eventually([&] { return collecting->resumptions.load() == 1; }));
  std::this_thread::sleep_for(20ms);
  const int before = collecting->resumptions.load();
  go.open();
  ASSERT_TRUE(eventually([&] { return job->isCompleted(); }));
  EXPECT_EQ(seen, std::vector<int>{7});
  EXPECT_EQ(collecting->resumptions.load() - before, 1);
}

// Runs a piece of work on a new pool and waits until its workers are idle: one watching the
// reactor, the others asleep.
void settle(ThreadPoolDispatcher& pool) {
  std::atomic<bool> ran{false};
  pool.post([&ran] { ran = true; });
  ASSERT_TRUE(eventually([&] { return ran.load(); }));
  std::this_thread::sleep_for(20ms);
}

// Starts an operation of `pool`'s reactor from a worker of the pool: a timer counted as in flight
// whose handler notes the thread that ran it. The worker then either goes on with its work for a
// while or blocks until the handler ran.
struct TimedOperation {
  std::atomic<bool> handled{false};
  std::thread::id starter;
  std::thread::id handler;

  void startOn(const std::shared_ptr<ThreadPoolDispatcher>& pool, bool blockUntilHandled) {
    pool->post([this, pool, blockUntilHandled] {
      starter = std::this_thread::get_id();
      auto timer = std::make_shared<asio::steady_timer>(pool->ioExecutor(), 1ms);
      pool->operationsInFlight(1);
      timer->async_wait([this, pool, timer](const std::error_code&) {
        handler = std::this_thread::get_id();
        pool->operationsInFlight(-1);
        handled = true;
      });
      if (blockUntilHandled) {
        Dispatcher::BlockingScope mayBlock;
        eventually([this] { return handled.load(); }, 5000ms);
      } else {
        std::this_thread::sleep_for(30ms);
      }
    });
  }
};

// The worker that starts an operation watches for its end itself once its work returns, rather
// than waking another worker to watch meanwhile; a worker that blocks instead hands the watch on,
// so the operation still ends.
TEST(ThreadPoolConcurrency, TheWorkerThatStartsAnOperationWatchesItUnlessItBlocks) {
  for (const bool blocks : {false, true}) {
    SCOPED_TRACE(blocks ? "the worker blocks" : "the worker goes on, then returns");
    auto pool = std::make_shared<ThreadPoolDispatcher>("watching", 4);
    settle(*pool);
    TimedOperation operation;
    operation.startOn(pool, blocks);
    ASSERT_TRUE(eventually([&] { return operation.handled.load(); }, 5000ms));
    if (blocks) {
      EXPECT_NE(operation.handler, operation.starter);
    } else {
      EXPECT_EQ(operation.handler, operation.starter);
    }
  }
}

// The calling thread, and the threads it starts, run on one processor while this lives: a
// thread woken there can take the processor from the one that woke it.
class OnOneProcessor {
 public:
  OnOneProcessor() {
    ::sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    ::sched_setaffinity(0, sizeof one, &one);
  }
  ~OnOneProcessor() { ::sched_setaffinity(0, sizeof saved_, &saved_); }
  OnOneProcessor(const OnOneProcessor&) = delete;
  OnOneProcessor& operator=(const OnOneProcessor&) = delete;

 private:
  cpu_set_t saved_{};
};

Task<std::thread::id> threadOfThisWork() { co_return std::this_thread::get_id(); }

// The threads of `pool` that ran `pieces` pieces of work handed to it one after the other, either
// by a foreign thread that pauses between them (the pool is idle each time) or by a caller that
// waits for each answer and hands the next at once (the worker that answered is still on its way
// back when the next piece arrives).
std::map<std::thread::id, int> threadsThatRan(const std::shared_ptr<ThreadPoolDispatcher>& pool, bool pauses,
                                              int pieces) {
  std::map<std::thread::id, int> ranOn;
  if (!pauses) {
    auto caller = std::make_shared<ThreadPoolDispatcher>("caller", 1);
    auto handing = [&]() -> Task<void> {
      for (int i = 0; i < pieces; ++i) {
        Task<std::thread::id> running = withContext(pool, threadOfThisWork());
        ++ranOn[co_await std::move(running)];
      }
    };
    runBlocking(withContext(caller, handing()));
    return ranOn;
  }
  for (int i = 0; i < pieces; ++i) {
    std::atomic<bool> ran{false};
    std::thread::id where;
    pool->post([&] {
      where = std::this_thread::get_id();
      ran = true;
    });
    if (!eventually([&] { return ran.load(); })) return ranOn;
    ++ranOn[where];
    std::this_thread::sleep_for(10ms);  // the worker is back at the reactor
  }
  return ranOn;
}

// Work handed to a pool one piece at a time runs on the worker that ran the last piece, whose
// caches are warm, not on each sleeping worker in turn.
TEST(ThreadPoolConcurrency, WorkHandedOnePieceAtATimeStaysOnTheWorkerThatRanLast) {
  for (const bool pauses : {true, false}) {
    SCOPED_TRACE(pauses ? "posted with pauses" : "handed back and forth");
    OnOneProcessor oneProcessor;
    auto pool = std::make_shared<ThreadPoolDispatcher>("warm", 4);
    settle(*pool);
    constexpr int kPieces = 40;
    const auto ranOn = threadsThatRan(pool, pauses, kPieces);
    int most = 0;
    int all = 0;
    for (const auto& [thread, count] : ranOn) {
      most = std::max(most, count);
      all += count;
    }
    ASSERT_EQ(all, kPieces);
    // A slow return to the pool can send a piece elsewhere now and then.
    EXPECT_GE(most, kPieces - 4) << ranOn.size() << " workers ran the pieces";
  }
}

// A pool whose last owner lets go inside one of its own tasks cannot join its threads there: they
// end on their own, and nothing is left running or ends the process.
TEST(ThreadPoolConcurrency, APoolReleasedByItsOwnTaskEndsItsThreads) {
  // A thread that a sanitizer starts along with the first other thread is counted in `before`.
  std::make_shared<ThreadPoolDispatcher>("joined", 1).reset();
  const std::size_t before = threadCount();
  for (int round = 0; round < 20; ++round) {
    auto pool = std::make_shared<ThreadPoolDispatcher>("released", 3);
    std::atomic<bool> testLetGo{false};
    std::atomic<bool> released{false};
    pool->post([pool = std::shared_ptr<ThreadPoolDispatcher>(pool), &testLetGo, &released]() mutable {
      eventually([&] { return testLetGo.load(); });
      pool.reset();  // the last owner
      released = true;
    });
    pool.reset();
    testLetGo = true;
    ASSERT_TRUE(eventually([&] { return released.load(); }));
  }
  EXPECT_TRUE(eventually([&] { return threadCount() <= before; }, 10000ms)) << threadCount() << " threads, " << before
                                                                           << " before";
}

}  // namespace
}  // namespace corvanta

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <asio/post.hpp>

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

// Drives a pool's workers one by one: blocks them in tasks, lets them go idle in a chosen order,
// and tells which of them runs the next work.
class PoolWorkers {
 public:
  explicit PoolWorkers(std::shared_ptr<ThreadPoolDispatcher> pool) : pool_(std::move(pool)) {}
  ~PoolWorkers() {
    for (auto& task : blocked_) task->release = true;
  }

  // Posts a task that holds its worker until released; answers the worker's thread id.
  pid_t block() {
    return blockWith([this](std::function<void()> hold) { pool_->post(std::move(hold)); });
  }
  // Likewise in a handler of the reactor that its leader runs, which leaves the reactor first
  // as a handler that resumes a task there does.
  pid_t blockLeader() {
    return blockWith([this](std::function<void()> hold) {
      asio::post(pool_->ioExecutor(), [pool = pool_, hold = std::move(hold)] {
        EXPECT_TRUE(pool->leaveReactorForTask());
        hold();
      });
    });
  }

  // Releases the blocked task that runs on `thread` and waits until its worker sleeps again.
  void release(pid_t thread) {
    for (auto& task : blocked_) {
      if (task->thread.load() != thread || task->release.load()) continue;
      task->release = true;
      ASSERT_TRUE(eventually([&] { return task->done.load() && asleep(thread); }));
      return;
    }
    FAIL() << "no task blocks thread " << thread;
  }

  // The thread that runs the next work posted from this (foreign) thread; waits until it sleeps again.
  pid_t nextWorker() {
    std::atomic<pid_t> ran{0};
    pool_->post([&ran] { ran = threadId(); });
    EXPECT_TRUE(eventually([&] { return ran.load() != 0; })) << "the work was never run";
    const pid_t thread = ran.load();
    EXPECT_TRUE(eventually([&] { return asleep(thread); }));
    return thread;
  }

 private:
  template <class Post>
  pid_t blockWith(Post post) {
    auto task = std::make_shared<Blocked>();
    blocked_.push_back(task);
    post([task] {
      task->thread = threadId();
      task->started = true;
      while (!task->release.load()) std::this_thread::sleep_for(1ms);
      task->done = true;
    });
    EXPECT_TRUE(eventually([&] { return task->started.load(); })) << "a worker was never woken for the work";
    return task->thread.load();
  }

  struct Blocked {
    std::atomic<pid_t> thread{0};
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<bool> done{false};
  };

  static pid_t threadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }
  // Whether `thread` waits in the kernel (for work, for the reactor, or for the pool's lock).
  static bool asleep(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
  }

  std::shared_ptr<ThreadPoolDispatcher> pool_;
  std::vector<std::shared_ptr<Blocked>> blocked_;
};

// Occupies every worker at once, then lets them go idle first to last: the first leads (waits
// on the reactor), the others sleep. Answers the workers in the order they went idle.
std::vector<pid_t> idleInOrder(PoolWorkers& workers, std::size_t threads) {
  std::vector<pid_t> order;
  for (std::size_t i = 0; i < threads; ++i) order.push_back(workers.block());
  for (pid_t thread : order) workers.release(thread);
  return order;
}

// Work goes to the worker that went idle last, whose caches and processor are still warm; while
// that one is busy, to the one idle before it (with two workers, the leader at the reactor).
TEST(ThreadPoolConcurrency, WorkGoesToTheWorkerThatWentIdleLast) {
  for (std::size_t threads : {2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " workers");
    auto pool = std::make_shared<ThreadPoolDispatcher>("warm", threads);
    PoolWorkers workers(pool);
    const std::vector<pid_t> order = idleInOrder(workers, threads);
    ASSERT_EQ(order.size(), threads);
    EXPECT_EQ(workers.nextWorker(), order.back());
    EXPECT_EQ(workers.nextWorker(), order.back()) << "a worker that ran one piece of work is first again";
    EXPECT_EQ(workers.block(), order.back());
    EXPECT_EQ(workers.nextWorker(), order[threads - 2]);
  }
}

// An operation that a task starts while nobody watches the reactor: the task's worker watches
// it once the task returns, no other worker is woken for it; a task that blocks instead (a
// nested loop) hands the watch to a sleeping worker, or the operation could never end.
TEST(ThreadPoolConcurrency, AnOperationStartedByATaskIsWatchedByItsWorkerUnlessTheTaskBlocks) {
  struct Case {
    const char* name;
    bool taskBlocks;
  };
  for (const Case& c : {Case{"the task returns", false}, Case{"the task blocks in a nested loop", true}}) {
    SCOPED_TRACE(c.name);
    auto pool = std::make_shared<ThreadPoolDispatcher>("watching", 3);
    PoolWorkers workers(pool);
    const std::vector<pid_t> order = idleInOrder(workers, 3);
    ASSERT_EQ(workers.blockLeader(), order.front());  // nobody watches the reactor now
    std::atomic<pid_t> starter{0};
    std::atomic<pid_t> watcher{0};
    std::atomic<bool> returned{false};
    auto recordWatcher = [&watcher] { watcher = static_cast<pid_t>(::syscall(SYS_gettid)); };
    pool->post([&, blocks = c.taskBlocks] {
      starter = static_cast<pid_t>(::syscall(SYS_gettid));
      pool->operationsInFlight(1);
      asio::post(pool->ioExecutor(), recordWatcher);  // stands for the operation's answer
      if (blocks) {
        Dispatcher::BlockingScope blocking;
        eventually([&] { return watcher.load() != 0; }, 5000ms);
      } else {
        std::this_thread::sleep_for(20ms);  // time enough for a worker woken to watch to take over
      }
      returned = true;
    });
    ASSERT_TRUE(eventually([&] { return watcher.load() != 0; })) << "nobody watched the reactor";
    if (c.taskBlocks) {
      EXPECT_NE(watcher.load(), starter.load());
    } else {
      EXPECT_EQ(watcher.load(), starter.load()) << "another worker was woken to watch";
    }
    EXPECT_TRUE(eventually([&] { return returned.load(); }));
    pool->operationsInFlight(-1);
  }
}

// Foreign threads post at once, some work posts more from the pool's own threads: every piece
// runs, no worker is lost on the way (all of them can run at once afterwards), and the idle
// workers are still woken last-idled first.
TEST(ThreadPoolConcurrency, AStormOfPostsLosesNoWakeUpNorWorker) {
  constexpr std::size_t kThreads = 4;
  constexpr int kPosters = 6;
  constexpr int kPostsEach = 3000;
  auto pool = std::make_shared<ThreadPoolDispatcher>("storm", kThreads);
  std::atomic<int> ran{0};
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&pool, &ran] {
      for (int i = 0; i < kPostsEach; ++i) {
        if (i % 8 == 0) {
          pool->post([&pool, &ran] {
            ++ran;
            pool->post([&ran] { ++ran; });
          });
        } else {
          pool->post([&ran] { ++ran; });
        }
        if (i % 500 == 0) std::this_thread::sleep_for(1ms);  // lets the workers fall asleep now and then
      }
    });
  }
  for (auto& poster : posters) poster.join();
  const int expected = kPosters * (kPostsEach + (kPostsEach + 7) / 8);
  EXPECT_TRUE(eventually([&] { return ran.load() == expected; })) << ran.load() << " of " << expected << " ran";
  // Work posted back to back to an idle pool, one piece per worker, each holding its worker:
  // every piece starts, the last one through the leader at the reactor.
  for (int round = 0; round < 50; ++round) {
    std::atomic<std::size_t> holding{0};
    std::atomic<std::size_t> finished{0};
    std::atomic<bool> letGo{false};
    for (std::size_t i = 0; i < kThreads; ++i) {
      pool->post([&holding, &finished, &letGo] {
        ++holding;
        while (!letGo.load()) std::this_thread::sleep_for(100us);
        ++finished;
      });
    }
    const bool allStarted = eventually([&] { return holding.load() == kThreads; }, 5000ms);
    letGo = true;
    ASSERT_TRUE(allStarted) << "round " << round << ": " << holding.load() << " of " << kThreads << " started";
    ASSERT_TRUE(eventually([&] { return finished.load() == kThreads; }));
    std::this_thread::sleep_for(1ms);  // the workers go idle again
  }
  PoolWorkers workers(pool);
  const std::vector<pid_t> order = idleInOrder(workers, kThreads);
  EXPECT_EQ(workers.nextWorker(), order.back());
}

// Runs a piece of work on a new pool and waits until its workers are idle: one watching the
// reactor, the others asleep.
void settle(ThreadPoolDispatcher& pool) {
  std::atomic<bool> ran{false};
  pool.post([&ran] { ran = true; });
  ASSERT_TRUE(eventually([&] { return ran.load(); }));
  std::this_thread::sleep_for(20ms);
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

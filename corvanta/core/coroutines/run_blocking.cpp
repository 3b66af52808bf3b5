#include "corvanta/core/coroutines/run_blocking.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/coroutines/job.h"
#include "corvanta/core/coroutines/launch.h"

namespace corvanta {

namespace {

// The Asio reactor of runBlocking's loops: it watches the sockets of the loop's own tasks.
struct LoopReactor {
  bool lasting = false;  // one of the reactors kept for later calls
  asio::io_context context{1};
  asio::executor_work_guard<asio::io_context::executor_type> keepWaiting{context.get_executor()};
};

// A thread keeps the reactor of each nesting depth for its later calls, so a call does not set
// up and tear down an epoll set of its own (about ten system calls). The loop waits on it only
// while its transfers are in flight; otherwise it sleeps on a plain condition, where a wake-up
// from another thread costs no more than one. A few such reactors are kept in the process, so a
// pool whose every worker blocks in runBlocking does not hold three descriptors each.
constexpr int kKeptReactors = 8;
std::atomic<int> keptReactors{0};

struct KeptReactors {
  std::vector<std::shared_ptr<LoopReactor>> byDepth;
  int depth = 0;
  ~KeptReactors() { keptReactors.fetch_sub(static_cast<int>(byDepth.size())); }
};
thread_local KeptReactors kept;

std::shared_ptr<LoopReactor> reactorForDepth(int depth) {
  const auto index = static_cast<std::size_t>(depth);
  if (index < kept.byDepth.size()) return kept.byDepth[index];
  auto reactor = std::make_shared<LoopReactor>();
  if (index == kept.byDepth.size() && keptReactors.fetch_add(1) < kKeptReactors) {
    reactor->lasting = true;
    kept.byDepth.push_back(reactor);
  } else if (index == kept.byDepth.size()) {
    keptReactors.fetch_sub(1);
  }
  return reactor;
}

// The calling thread's own event loop, as a dispatcher. Its queue is its own: work posted after
// the call has ended (only possible for answers that lost their race) stays there and is dropped
// with it, never run by a later call on the same reactor.
class EventLoopDispatcher final : public Dispatcher {
 public:
  explicit EventLoopDispatcher(std::shared_ptr<LoopReactor> reactor)
      : Dispatcher("runBlocking"), reactor_(std::move(reactor)) {}

  void post(std::function<void()> work) override {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(work));
    if (sleeping_) {
      lock.unlock();
      wake_.notify_one();
    } else if (polling_ && !interrupting_ && !isCurrent()) {
      // From another thread: the loop waits on the reactor and must be woken. From one of the
      // loop's own handlers, it finds the work when that handler returns.
      interrupting_ = true;
      lock.unlock();
      asio::post(reactor_->context, [] {});  // ends the loop's wait on the reactor
    }
  }
  void resume(std::coroutine_handle<> handle) override {
    post([handle] { handle.resume(); });
  }

  asio::any_io_executor ioExecutor() noexcept override { return reactor_->context.get_executor(); }
  bool keepsIdleRegistrations() const noexcept override { return reactor_->lasting; }

  void operationsInFlight(int delta) noexcept override {
    std::unique_lock lock(mutex_);
    inFlight_ += delta;
    if (delta > 0 && sleeping_) {
      lock.unlock();
      wake_.notify_one();  // the loop goes on to wait on the reactor
    }
  }

  // Every handler the loop runs, socket handlers included, runs the call's work: the thread is
  // marked as running this dispatcher for the whole loop.
  void runUntil(const Job& job) {
    RunningScope running(this);
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!queue_.empty()) {
        std::function<void()> work = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        work();
        work = nullptr;
        lock.lock();
        continue;
      }
      if (job.isCompleted()) return;
      if (inFlight_ > 0) {
        polling_ = true;
        lock.unlock();
        reactor_->context.run_one();
        lock.lock();
        polling_ = false;
        interrupting_ = false;
        continue;
      }
      sleeping_ = true;
      wake_.wait(lock);
      sleeping_ = false;
    }
  }

 private:
  const std::shared_ptr<LoopReactor> reactor_;  // kept alive by whatever still watches through it
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  int inFlight_ = 0;
  bool sleeping_ = false;
  bool polling_ = false;
  bool interrupting_ = false;
};

}  // namespace

namespace detail {

void runBlockingVoid(Task<void> task) {
  Dispatcher::BlockingScope blocking;
  struct Depth {
    Depth() noexcept { ++kept.depth; }
    ~Depth() { --kept.depth; }
  };
  auto loop = std::make_shared<EventLoopDispatcher>(reactorForDepth(kept.depth));
  const Depth nested;
  auto job = Job::create();
  {
    // The task's first steps run here and now, as the loop's own work: a task that never waits
    // (a token already at hand) ends without the loop turning at all.
    Dispatcher::RunningScope running(loop.get());
    startTask(std::move(task), job, loop, StartMode::Undispatched);
  }
  if (!job->isCompleted()) {
    // The task may end on another dispatcher (after a switchTo); waking the loop lets it see that.
    job->invokeOnCompletion([weak = std::weak_ptr<EventLoopDispatcher>(loop)] {
      if (auto alive = weak.lock()) alive->post([] {});
    });
    loop->runUntil(*job);
  }
  if (auto error = job->completionError()) std::rethrow_exception(error);
}

}  // namespace detail

}  // namespace corvanta

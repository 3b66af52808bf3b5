#include "corvanta/core/coroutines/run_blocking.h"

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
  bool lasting = false;  // one of the reactors kept for later calls (see ReactorShelf)
  asio::io_context context{1};
  asio::executor_work_guard<asio::io_context::executor_type> keepWaiting{context.get_executor()};
};

// A few reactors are kept for later calls, so a call does not set up and tear down an epoll set
// of its own (about ten system calls). A call takes the reactor given back last, whichever thread
// used it: a thread calling again takes its own again, with the sockets still registered there.
// The loop waits on its reactor only while its transfers are in flight; otherwise it sleeps on a
// plain condition, where a wake-up from another thread costs no more than one. Only a few are
// kept, so a pool whose every worker blocks in runBlocking at once does not hold three
// descriptors each for good.
class ReactorShelf {
 public:
  ReactorShelf() { idle_.reserve(kKeptReactors); }  // giving back never allocates

  std::shared_ptr<LoopReactor> take() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        auto reactor = std::move(idle_.back());
        idle_.pop_back();
        return reactor;
      }
      if (lasting_ < kKeptReactors) {
        ++lasting_;
        auto reactor = std::make_shared<LoopReactor>();
        reactor->lasting = true;
        return reactor;
      }
    }
    return std::make_shared<LoopReactor>();
  }

  void giveBack(std::shared_ptr<LoopReactor> reactor) {
    if (!reactor->lasting) return;
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(reactor));
  }

 private:
  static constexpr int kKeptReactors = 8;
  std::mutex mutex_;
  std::vector<std::shared_ptr<LoopReactor>> idle_;
  int lasting_ = 0;  // kept reactors made so far, in use or idle
};

// Never destroyed: a call may still end on another thread while the process exits.
ReactorShelf& reactorShelf() {
  static auto* shelf = new ReactorShelf;
  return *shelf;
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
  auto reactor = reactorShelf().take();
  auto loop = std::make_shared<EventLoopDispatcher>(reactor);
  struct GiveBack {
    std::shared_ptr<LoopReactor>& reactor;
    ~GiveBack() { reactorShelf().giveBack(std::move(reactor)); }
  } giveBack{reactor};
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

#include "corvanta/core/coroutines/run_blocking.h"

#include <array>
#include <cstddef>
#include <memory>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/coroutines/job.h"
#include "corvanta/core/coroutines/launch.h"

namespace corvanta {

namespace {

// A thread's event loop for one depth of nested runBlocking calls. It is kept for the thread's
// later calls at that depth, so its reactor, and the connections' sockets registered with it,
// are not made and torn down for every call.
struct EventLoop {
  asio::io_context context{1};
};

constexpr std::size_t kKeptDepths = 4;
thread_local std::array<std::shared_ptr<EventLoop>, kKeptDepths> keptLoops;
thread_local std::size_t nesting = 0;

// Whether one runBlocking call is still running; what its handlers check.
struct Call {
  bool ended = false;  // only the loop's thread reads or writes it
};

// One runBlocking call's dispatcher over its thread's loop. Work posted to it after the call has
// returned (only answers that lost their race, or work the task started and did not wait for) is
// dropped, never run inside a later call on the same loop.
class EventLoopDispatcher final : public Dispatcher {
 public:
  explicit EventLoopDispatcher(std::shared_ptr<EventLoop> loop)
      : Dispatcher("runBlocking"), loop_(std::move(loop)), call_(std::make_shared<Call>()) {}

  void post(std::function<void()> work) override {
    asio::post(loop_->context, [call = call_, work = std::move(work)] {
      if (!call->ended) work();
    });
  }
  void resume(std::coroutine_handle<> handle) override {
    asio::post(loop_->context, [call = call_, handle] {
      if (!call->ended) handle.resume();
    });
  }

  asio::any_io_executor ioExecutor() noexcept override { return loop_->context.get_executor(); }

  // Every handler the loop runs meanwhile, socket and timer handlers included, runs this call's
  // work: the thread is marked as running this dispatcher for the whole loop.
  void runUntil(const Job& job) {
    RunningScope running(this);
    if (loop_->context.stopped()) loop_->context.restart();
    auto guard = asio::make_work_guard(loop_->context);
    while (!job.isCompleted()) loop_->context.run_one();
  }
  // The call has returned: what is still queued for it is dropped.
  void end() noexcept { call_->ended = true; }

 private:
  std::shared_ptr<EventLoop> loop_;
  std::shared_ptr<Call> call_;
};

std::shared_ptr<EventLoop> loopForThisDepth() {
  if (nesting >= kKeptDepths) return std::make_shared<EventLoop>();
  auto& kept = keptLoops[nesting];
  if (!kept) kept = std::make_shared<EventLoop>();
  return kept;
}

struct Nested {
  Nested() noexcept { ++nesting; }
  ~Nested() { --nesting; }
};

}  // namespace

namespace detail {

void runBlockingVoid(Task<void> task) {
  auto loop = std::make_shared<EventLoopDispatcher>(loopForThisDepth());
  Nested nested;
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
  loop->end();
  if (auto error = job->completionError()) std::rethrow_exception(error);
}

}  // namespace detail

}  // namespace corvanta

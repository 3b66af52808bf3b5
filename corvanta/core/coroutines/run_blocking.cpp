#include "corvanta/core/coroutines/run_blocking.h"

#include <memory>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/coroutines/job.h"
#include "corvanta/core/coroutines/launch.h"

namespace corvanta {

namespace {

// The calling thread's own event loop, as a dispatcher. Work posted after the loop has ended
// (only possible for answers that lost their race) is queued and dropped with the loop.
//
// Each call makes its own loop on purpose. A loop whose reactor once watched a socket waits in
// epoll from then on, and Asio wakes such a loop from another thread while holding the lock the
// woken thread takes next; a kept loop therefore cost every later wait for another thread (a
// use case's items, say) two more context switches than the reactor it saved.
class EventLoopDispatcher final : public Dispatcher {
 public:
  EventLoopDispatcher() : Dispatcher("runBlocking") {}

  void post(std::function<void()> work) override {
    asio::post(context_, std::move(work));
  }
  void resume(std::coroutine_handle<> handle) override {
    asio::post(context_, [handle] { handle.resume(); });
  }

  asio::any_io_executor ioExecutor() noexcept override { return context_.get_executor(); }

  // Every handler the loop runs, socket and timer handlers included, runs the call's work: the
  // thread is marked as running this dispatcher for the whole loop.
  void runUntil(const Job& job) {
    RunningScope running(this);
    auto guard = asio::make_work_guard(context_);
    while (!job.isCompleted()) context_.run_one();
  }

 private:
  asio::io_context context_{1};
};

}  // namespace

namespace detail {

void runBlockingVoid(Task<void> task) {
  Dispatcher::BlockingScope blocking;
  auto loop = std::make_shared<EventLoopDispatcher>();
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

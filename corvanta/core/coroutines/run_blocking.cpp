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
class EventLoopDispatcher final : public Dispatcher {
 public:
  EventLoopDispatcher() : Dispatcher("runBlocking") {}

  void post(std::function<void()> work) override {
    asio::post(context_, [this, work = std::move(work)] {
      RunningScope running(this);
      work();
    });
  }
  void resume(std::coroutine_handle<> handle) override {
    asio::post(context_, [this, handle] {
      RunningScope running(this);
      handle.resume();
    });
  }

  asio::any_io_executor ioExecutor() noexcept override { return context_.get_executor(); }

  void runUntil(const Job& job) {
    auto guard = asio::make_work_guard(context_);
    while (!job.isCompleted()) context_.run_one();
  }

 private:
  asio::io_context context_{1};
};

}  // namespace

namespace detail {

void runBlockingVoid(Task<void> task) {
  auto loop = std::make_shared<EventLoopDispatcher>();
  auto job = Job::create();
  // The task may end on another dispatcher (after a switchTo); waking the loop lets it see that.
  job->invokeOnCompletion([weak = std::weak_ptr<EventLoopDispatcher>(loop)] {
    if (auto alive = weak.lock()) alive->post([] {});
  });
  startTask(std::move(task), job, loop);
  loop->runUntil(*job);
  if (auto error = job->completionError()) std::rethrow_exception(error);
}

}  // namespace detail

}  // namespace corvanta

#include "corvanta/core/coroutines/launch.h"

#include <coroutine>
#include <exception>

namespace corvanta {

namespace {

// The frame that owns a started task: it starts suspended, is resumed once by the dispatcher
// and frees itself at its end.
struct RootCoroutine {
  struct promise_type : PromiseBase {
    promise_type() noexcept { bindContext(&ownContext); }
    CoroutineContext ownContext;
    RootCoroutine get_return_object() noexcept {
      return RootCoroutine{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    std::suspend_never final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    // The body catches everything; nothing can reach here.
    void unhandled_exception() const noexcept { std::terminate(); }
  };
  std::coroutine_handle<promise_type> handle;
};

RootCoroutine runRoot(Task<void> task, std::shared_ptr<Job> job) {
  std::exception_ptr error;
  if (job->isCancelled()) {
    error = job->cancellationCause();
  } else {
    try {
      // The task's frame (and all it holds) is gone before the job reports its end.
      Task<void> body = std::move(task);
      co_await std::move(body);
    } catch (...) {
      error = std::current_exception();
    }
  }
  // A task that ended normally in a job cancelled meanwhile still ended normally.
  job->complete(error);
}

}  // namespace

void startTask(Task<void> task, std::shared_ptr<Job> job, std::shared_ptr<Dispatcher> dispatcher, StartMode mode) {
  auto root = runRoot(std::move(task), job);
  root.handle.promise().context() = CoroutineContext{std::move(job), dispatcher};
  if (mode == StartMode::Undispatched) {
    root.handle.resume();
  } else {
    dispatcher->resume(root.handle);
  }
}

std::shared_ptr<Job> launch(std::shared_ptr<Dispatcher> dispatcher, Task<void> task, std::shared_ptr<Job> parent) {
  auto job = Job::create(std::move(parent));
  startTask(std::move(task), job, std::move(dispatcher));
  return job;
}

}  // namespace corvanta

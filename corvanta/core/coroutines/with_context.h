#pragma once
// Moving work between dispatchers.
//
//   co_await switchTo(Dispatchers::io());                 // the rest of this coroutine runs there
//   auto user = co_await withContext(Dispatchers::io(), readUser(id));   // only readUser runs there
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "corvanta/core/coroutines/coroutine_context.h"
#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/coroutines/job.h"
#include "corvanta/core/coroutines/task.h"

namespace corvanta {

namespace detail {

// Moves the awaiting coroutine to `target` (no hop when already on one of its threads) and
// makes `target` its dispatcher for later waits; checks cancellation on arrival when asked.
struct SwitchAwaiter {
  std::shared_ptr<Dispatcher> target;
  bool checkCancellation = true;
  std::shared_ptr<Job> job;

  bool await_ready() const noexcept { return false; }
  template <ContextPromise P>
  bool await_suspend(std::coroutine_handle<P> handle) {
    auto& context = handle.promise().context();
    job = context.job;
    context.dispatcher = target;
    if (target->isCurrent()) return false;
    // This awaiter lives in the frame being resumed, which may run to its end (and runBlocking
    // may drop its loop) before resume() returns: the local keeps the target alive until then.
    // Inside a pool worker's handler the hop leaves when the handler returns, which it does as
    // soon as this coroutine has suspended.
    std::shared_ptr<Dispatcher> keep = target;
    Dispatcher::resumeWaiter(keep, handle);
    return true;
  }
  void await_resume() const {
    if (checkCancellation && job) job->ensureActive();
  }
};

inline SwitchAwaiter hopTo(std::shared_ptr<Dispatcher> target) { return {std::move(target), false, nullptr}; }

}  // namespace detail

// `co_await switchTo(d)`: continues the running coroutine on `d`; throws the CancellationException
// of its job when it arrives cancelled.
inline detail::SwitchAwaiter switchTo(std::shared_ptr<Dispatcher> dispatcher) {
  return {std::move(dispatcher), true, nullptr};
}

// Runs `task` on `dispatcher` in the caller's job and resumes the caller on its own dispatcher
// afterwards, with the task's value or error (also when the task fails or is cancelled).
template <class T>
Task<T> withContext(std::shared_ptr<Dispatcher> dispatcher, Task<T> task) {
  CoroutineContext context = co_await currentContext();
  auto home = context.dispatcher;
  if (context.job) context.job->ensureActive();
  co_await detail::hopTo(dispatcher);
  std::exception_ptr error;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
  try {
    if (context.job) context.job->ensureActive();
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      result.emplace(true);
    } else {
      result.emplace(co_await std::move(task));
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (home) co_await detail::hopTo(home);
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) co_return std::move(*result);
}

}  // namespace corvanta

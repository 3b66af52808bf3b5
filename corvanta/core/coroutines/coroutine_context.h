#pragma once
// What every running coroutine of the library knows about itself: the job whose cancellation it
// obeys and the dispatcher whose threads resume it after a wait. A Task awaited by another takes
// its parent's context, so a whole chain of awaited tasks shares one job and one dispatcher.
#include <concepts>
#include <coroutine>
#include <memory>

namespace corvanta {

class Job;
class Dispatcher;

struct CoroutineContext {
  std::shared_ptr<Job> job;
  std::shared_ptr<Dispatcher> dispatcher;
};

// Base of the promise of every coroutine type of the runtime; awaitables read the context from it.
// A whole chain of awaited tasks shares the one context of the coroutine that was started (a
// task is bound to its awaiter's context when awaited), so awaiting costs no reference counting
// and a switch of dispatcher anywhere in the chain is seen by all of it.
class PromiseBase {
 public:
  CoroutineContext& context() noexcept { return *context_; }
  void bindContext(CoroutineContext* context) noexcept { context_ = context; }

 private:
  CoroutineContext* context_ = nullptr;
};

template <class P>
concept ContextPromise = std::derived_from<P, PromiseBase>;

namespace detail {

// Awaitable that never suspends and yields the awaiting coroutine's context.
struct CurrentContextAwaiter {
  CoroutineContext context;
  bool await_ready() const noexcept { return false; }
  template <ContextPromise P>
  bool await_suspend(std::coroutine_handle<P> handle) noexcept {
    context = handle.promise().context();
    return false;
  }
  CoroutineContext await_resume() noexcept { return std::move(context); }
};

}  // namespace detail

// `co_await currentContext()`: the job and dispatcher of the running coroutine.
inline detail::CurrentContextAwaiter currentContext() noexcept { return {}; }

}  // namespace corvanta

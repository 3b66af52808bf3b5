#pragma once
// Task<T>: a suspendable operation. Lazy (nothing runs until it is awaited or started), move-only,
// and the owner of its coroutine frame. Awaiting a task runs it in the awaiting coroutine's
// context (same job, same dispatcher) and hands back its value or rethrows its error.
//
//   Task<int> answer() { co_return 42; }
//   Task<void> caller() { int x = co_await answer(); ... }
//
// A coroutine returning Task takes its parameters by value: the frame may outlive the caller's
// temporaries. Inside a coroutine, never write a capturing lambda within a co_await expression:
// g++ 12 miscompiles it (the captured variables are destroyed); name the lambda first.
#include <atomic>
#include <coroutine>
#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

#include "corvanta/core/coroutines/coroutine_context.h"

namespace corvanta {

template <class T = void>
class Task;

namespace detail {

template <class T>
class TaskPromiseBase : public PromiseBase {
 public:
  std::suspend_always initial_suspend() const noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> handle) noexcept {
      auto& promise = handle.promise();
      // Resume the awaiter only when it has already suspended; otherwise it is still inside its
      // await_suspend and goes on by itself.
      if (promise.state_.exchange(kDone, std::memory_order_acq_rel) == kAwaiterSuspended) {
        return promise.continuation_;
      }
      return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };
  FinalAwaiter final_suspend() const noexcept { return {}; }

  // Runs the task inline up to its end or its first real suspension. True when the awaiter must
  // stay suspended (the task's end will resume it), false when the task has already ended.
  // Not relying on symmetric transfer keeps the stack flat in unoptimised builds, where a
  // loop of awaits that finish at once would otherwise nest one frame per iteration.
  bool startFrom(std::coroutine_handle<> awaiter, std::coroutine_handle<> self) {
    continuation_ = awaiter;
    self.resume();
    return state_.exchange(kAwaiterSuspended, std::memory_order_acq_rel) != kDone;
  }

 private:
  enum : int { kRunning, kAwaiterSuspended, kDone };
  std::coroutine_handle<> continuation_;
  std::atomic<int> state_{kRunning};
};

template <class T>
class TaskPromise final : public TaskPromiseBase<T> {
 public:
  Task<T> get_return_object() noexcept;
  template <class V>
    requires std::is_convertible_v<V&&, T>
  void return_value(V&& value) {
    result_.template emplace<1>(std::forward<V>(value));
  }
  void unhandled_exception() noexcept { result_.template emplace<2>(std::current_exception()); }

  T takeResult() {
    if (result_.index() == 2) std::rethrow_exception(std::get<2>(result_));
    return std::move(std::get<1>(result_));
  }

 private:
  std::variant<std::monostate, T, std::exception_ptr> result_;
};

template <>
class TaskPromise<void> final : public TaskPromiseBase<void> {
 public:
  Task<void> get_return_object() noexcept;
  void return_void() noexcept {}
  void unhandled_exception() noexcept { error_ = std::current_exception(); }

  void takeResult() {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::exception_ptr error_;
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using Handle = std::coroutine_handle<promise_type>;
  using value_type = T;

  Task() noexcept = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  // False for a default-constructed or moved-from task.
  bool valid() const noexcept { return static_cast<bool>(handle_); }

  struct Awaiter {
    Handle handle;
    bool await_ready() const noexcept { return false; }
    template <ContextPromise P>
    bool await_suspend(std::coroutine_handle<P> parent) {
      handle.promise().bindContext(&parent.promise().context());
      return handle.promise().startFrom(parent, handle);
    }
    T await_resume() { return handle.promise().takeResult(); }
  };
  // The task is consumed by awaiting it: `co_await std::move(task)` or `co_await make()`.
  Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }

 private:
  friend class detail::TaskPromise<T>;
  explicit Task(Handle handle) noexcept : handle_(handle) {}
  void reset() noexcept {
    if (handle_) std::exchange(handle_, {}).destroy();
  }

  Handle handle_;
};

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
  return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
  return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

template <class>
struct TaskValue;
template <class T>
struct TaskValue<Task<T>> {
  using type = T;
};
}  // namespace detail

template <class T>
concept IsTask = requires { typename detail::TaskValue<std::remove_cvref_t<T>>::type; };

// The value type of a Task type: TaskValueOf<Task<int>> is int.
template <class TaskType>
using TaskValueOf = typename detail::TaskValue<std::remove_cvref_t<TaskType>>::type;

}  // namespace corvanta

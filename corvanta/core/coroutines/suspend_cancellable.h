#pragma once
// The bridge from callback completions to a suspended task.
//
//   Task<Token> fetch(std::shared_ptr<Client> client) {
//     auto start = [client](Completion<Token> done) {   // named: see task.h on g++ 12
//       client->startCall([done](Token t) { done.resume(std::move(t)); },
//                         [done](std::exception_ptr e) { done.fail(e); });
//     };
//     co_return co_await suspendCancellable<Token>(start);
//   }
//
// `start` runs at once on the waiting coroutine's thread; it starts the external operation and
// hands it the Completion. The first resume/fail wins, from any thread, also from inside `start`
// (then the task goes on without suspending); later calls do nothing and return false. The task
// resumes on its own dispatcher. If the waiting task's job is cancelled first, the wait ends at
// once with the job's CancellationException and the late answer is dropped; the operation itself
// is not withdrawn (invokeOnCancellation lets an operation withdraw itself when it can). A task
// already cancelled does not call `start` at all. An exception thrown by `start` fails the wait.
//
// suspendNonCancellable is the same bridge for waits that cancellation must not cut short.
#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "corvanta/core/coroutines/coroutine_context.h"
#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/coroutines/job.h"
#include "corvanta/core/model/value.h"

namespace corvanta {

namespace detail {
template <class T>
class WaitState;
}

// The resumption of a suspended waiter, held back until this object ends. A channel settles waits
// under its lock; posting the resumption (a system call when a worker must be woken) waits until
// the lock is released, so the other side is not kept waiting for it.
class DeferredResume {
 public:
  DeferredResume() = default;
  DeferredResume(DeferredResume&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)), dispatcher_(std::move(other.dispatcher_)) {}
  DeferredResume(const DeferredResume&) = delete;
  DeferredResume& operator=(const DeferredResume&) = delete;
  ~DeferredResume() { post(); }

  // Resumes the held waiter now, on the calling thread, when that thread runs the waiter's
  // dispatcher's work and the dispatcher lets its reactor's handler run a task; posts it
  // otherwise. For a caller at the bottom of such a handler, never inside the operation the
  // waiter started (that would nest one task inside another).
  void resumeHere() {
    if (!handle_) return;
    if (!dispatcher_->isCurrent() || !dispatcher_->leaveReactorForTask()) return post();
    dispatcher_ = nullptr;
    std::exchange(handle_, nullptr).resume();
  }

 private:
  template <class>
  friend class detail::WaitState;

  void hold(std::coroutine_handle<> handle, const std::shared_ptr<Dispatcher>& dispatcher) {
    post();
    handle_ = handle;
    dispatcher_ = dispatcher;
  }
  void post() {
    if (!handle_) return;
    const std::shared_ptr<Dispatcher> dispatcher = std::exchange(dispatcher_, nullptr);
    Dispatcher::resumeWaiter(dispatcher, std::exchange(handle_, nullptr));
  }

  std::coroutine_handle<> handle_;
  std::shared_ptr<Dispatcher> dispatcher_;
};

namespace detail {

template <class T>
using StoredValue = std::conditional_t<std::is_void_v<T>, Unit, T>;

// Shared between the waiting coroutine, its Completion copies and its cancel handler.
template <class T>
class WaitState {
 public:
  enum Phase : int { kStarting, kSuspended, kSettled };

  // First caller wins: `produce` makes the outcome (a StoredValue or an exception_ptr) only
  // when this call wins, so a losing caller keeps what it would have handed over. The waiter's
  // resumption is posted now, or by `deferred` when given.
  template <class Produce>
  bool settle(Produce&& produce, DeferredResume* deferred = nullptr) {
    if (claimed_.exchange(true, std::memory_order_acq_rel)) return false;
    outcome_ = std::forward<Produce>(produce)();
    if (phase_.exchange(kSettled, std::memory_order_acq_rel) == kSuspended) {
      if (deferred) {
        deferred->hold(handle_, dispatcher_);
      } else {
        Dispatcher::resumeWaiter(dispatcher_, handle_);
      }
    }
    return true;
  }

  bool cancel(const std::exception_ptr& cause) {
    if (!settle([&] { return Outcome(std::in_place_index<2>, cause); })) return false;
    std::function<void()> handler;
    {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
      handler = std::move(onCancel_);
    }
    if (handler) handler();
    return true;
  }

  void setOnCancel(std::function<void()> handler) {
    {
      std::lock_guard lock(mutex_);
      if (!cancelled_) {
        onCancel_ = std::move(handler);
        return;
      }
    }
    handler();
  }

  bool isOpen() const noexcept { return !claimed_.load(std::memory_order_acquire); }
  const std::shared_ptr<Dispatcher>& dispatcher() const noexcept { return dispatcher_; }

  // The waiting side: prepared before `start`, then suspended unless already settled.
  void prepare(std::coroutine_handle<> handle, std::shared_ptr<Dispatcher> dispatcher) {
    handle_ = handle;
    dispatcher_ = std::move(dispatcher);
  }
  bool suspend() noexcept {
    return phase_.exchange(kSuspended, std::memory_order_acq_rel) != kSettled;
  }

  // Hands the outcome over; the state keeps no reference to an error it passed on, so a late
  // Completion copy dropped on another thread never ends the error object's life.
  StoredValue<T> take() {
    if (outcome_.index() == 2) {
      std::exception_ptr error = std::move(std::get<2>(outcome_));
      std::rethrow_exception(std::move(error));
    }
    return std::move(std::get<1>(outcome_));
  }

 private:
  using Outcome = std::variant<std::monostate, StoredValue<T>, std::exception_ptr>;

  std::atomic<bool> claimed_{false};
  std::atomic<int> phase_{kStarting};
  Outcome outcome_;
  std::coroutine_handle<> handle_;
  std::shared_ptr<Dispatcher> dispatcher_;
  std::mutex mutex_;
  bool cancelled_ = false;
  std::function<void()> onCancel_;
};

}  // namespace detail

// The one-shot answer channel of a suspended wait. Cheap to copy; every copy is the same wait.
template <class T>
class Completion {
 public:
  explicit Completion(std::shared_ptr<detail::WaitState<T>> state) : state_(std::move(state)) {}

  // Ends the wait with a value. False when the wait had already ended (the value is dropped).
  template <class V = detail::StoredValue<T>>
    requires(!std::is_void_v<T>)
  bool resume(V&& value) const {
    return state_->settle([&] { return Outcome(std::in_place_index<1>, std::forward<V>(value)); });
  }
  bool resume(DeferredResume* deferred = nullptr) const
    requires std::is_void_v<T>
  {
    return state_->settle([] { return Outcome(std::in_place_index<1>, Unit{}); }, deferred);
  }
  // Like resume, but `produce` makes the value only when this call wins, so nothing is moved
  // out of the caller's hands for a wait that has already ended. With `deferred`, the waiter's
  // resumption is posted when that object ends.
  template <class Produce>
  bool resumeWith(Produce&& produce, DeferredResume* deferred = nullptr) const {
    return state_->settle([&] { return Outcome(std::in_place_index<1>, std::forward<Produce>(produce)()); },
                          deferred);
  }
  // Ends the wait with an error, rethrown in the waiting task.
  bool fail(std::exception_ptr error, DeferredResume* deferred = nullptr) const {
    return state_->settle([&] { return Outcome(std::in_place_index<2>, std::move(error)); }, deferred);
  }
  // False once the wait has ended (answered, failed or cancelled).
  bool isActive() const noexcept { return state_->isOpen(); }
  // `handler` runs once if the wait is cancelled (at once if it already was), on the cancelling
  // thread; an operation that can be withdrawn withdraws itself there.
  void invokeOnCancellation(std::function<void()> handler) const { state_->setOnCancel(std::move(handler)); }
  // The dispatcher the waiting task resumes on.
  const std::shared_ptr<Dispatcher>& dispatcher() const noexcept { return state_->dispatcher(); }

 private:
  using Outcome = std::variant<std::monostate, detail::StoredValue<T>, std::exception_ptr>;
  std::shared_ptr<detail::WaitState<T>> state_;
};

namespace detail {

template <class T, class Start>
class SuspendAwaiter {
 public:
  SuspendAwaiter(Start start, bool cancellable) : start_(std::move(start)), cancellable_(cancellable) {}

  bool await_ready() const noexcept { return false; }

  template <ContextPromise P>
  bool await_suspend(std::coroutine_handle<P> handle) {
    auto& context = handle.promise().context();
    auto state = std::make_shared<WaitState<T>>();
    state_ = state;
    state->prepare(handle, context.dispatcher);
    if (cancellable_ && context.job) {
      job_ = context.job;
      auto id = job_->onCancel([state](const std::exception_ptr& cause) { state->cancel(cause); });
      if (!id) {
        // Cancelled before the wait began: the operation is not started.
        state->cancel(job_->cancellationCause());
        return false;
      }
      handlerId_ = *id;
    }
    try {
      start_(Completion<T>(state));
    } catch (...) {
      state->settle([] { return std::variant<std::monostate, StoredValue<T>, std::exception_ptr>(
                             std::in_place_index<2>, std::current_exception()); });
    }
    // `this` may already be gone once the state is marked suspended: only the local is used.
    return state->suspend();
  }

  decltype(auto) await_resume() {
    if (job_) job_->removeOnCancel(handlerId_);
    if constexpr (std::is_void_v<T>) {
      state_->take();
    } else {
      return state_->take();
    }
  }

 private:
  Start start_;
  bool cancellable_;
  std::shared_ptr<WaitState<T>> state_;
  std::shared_ptr<Job> job_;
  Job::HandlerId handlerId_ = 0;
};

}  // namespace detail

// See the file comment. `start` is called as start(Completion<T>).
template <class T, class Start>
  requires std::invocable<Start&, Completion<T>>
detail::SuspendAwaiter<T, std::decay_t<Start>> suspendCancellable(Start&& start) {
  return {std::forward<Start>(start), true};
}

template <class T, class Start>
  requires std::invocable<Start&, Completion<T>>
detail::SuspendAwaiter<T, std::decay_t<Start>> suspendNonCancellable(Start&& start) {
  return {std::forward<Start>(start), false};
}

}  // namespace corvanta

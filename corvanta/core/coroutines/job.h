#pragma once
// Job: the cancellation and completion state of one running coroutine (a launched task, a flow's
// producer, a runBlocking body). Jobs form a tree: cancelling a job cancels every job below it,
// and a job made under a cancelled parent starts cancelled. A failure of a job never reaches its
// parent by itself; operators that need that pass the error on explicitly.
//
// Waits of the runtime (suspendCancellable, delay, AsyncMutex, flow buffers, join) register
// with the waiting coroutine's job, so cancel() ends them at once with the job's
// CancellationException; code that waits nowhere notices cancellation at its next wait or at
// `co_await ensureActive()`.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corvanta/core/coroutines/coroutine_context.h"
#include "corvanta/core/coroutines/task.h"

namespace corvanta {

class Job : public std::enable_shared_from_this<Job> {
 public:
  using CancelHandler = std::function<void(const std::exception_ptr& cause)>;
  using HandlerId = std::uint64_t;

  // A new active job; under `parent` when given (and cancelled at once if the parent is).
  static std::shared_ptr<Job> create(std::shared_ptr<Job> parent = nullptr);

  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  ~Job();

  // Cancels this job and every job below it; `cause` must hold a CancellationException (a new
  // one with the message "Job was cancelled" when absent). Only the first call counts.
  void cancel(std::exception_ptr cause = nullptr);
  bool isCancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }
  bool isCompleted() const noexcept { return completed_.load(std::memory_order_acquire); }
  bool isActive() const noexcept { return !isCancelled() && !isCompleted(); }
  // The CancellationException that cancelled this job; null while it is not cancelled.
  std::exception_ptr cancellationCause() const;
  // Throws the cancellation cause when the job is cancelled.
  void ensureActive() const;

  // Registers `handler` to run once, on the cancelling thread, when the job is cancelled.
  // Returns nothing and keeps nothing when the job is already cancelled: the caller acts itself.
  std::optional<HandlerId> onCancel(CancelHandler handler);
  void removeOnCancel(HandlerId id);

  // Called once by whatever ran the job's coroutine: its end, with the error it ended with.
  void complete(std::exception_ptr error);
  // The error the job ended with (a CancellationException when it was cancelled); null while
  // running or after a normal end.
  std::exception_ptr completionError() const;
  // Runs `handler` once the job completes (at once, on this thread, when it already has).
  void invokeOnCompletion(std::function<void()> handler);

  // Waits until the job completes. Never rethrows the job's error; ends with the waiter's own
  // CancellationException when the waiter is cancelled first.
  Task<void> join();
  // The same wait, but the waiter's cancellation does not end it: structured operators use it
  // to let a cancelled child finish before they go on.
  Task<void> joinNonCancellable();

 private:
  Job() = default;
  void addChild(const std::shared_ptr<Job>& child);
  void removeChild(Job* child);

  std::shared_ptr<Job> parent_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> completed_{false};
  mutable std::mutex mutex_;
  std::exception_ptr cancellationCause_;
  std::exception_ptr completionError_;
  HandlerId nextHandlerId_ = 1;
  std::vector<std::pair<HandlerId, CancelHandler>> cancelHandlers_;
  std::vector<std::function<void()>> completionHandlers_;
  // Running children, linked through their sibling pointers so that a scope with many children
  // adds and removes one in constant time. The sibling fields of a job belong to its parent's
  // list and are guarded by the parent's mutex.
  Job* firstChild_ = nullptr;
  Job* previousSibling_ = nullptr;
  Job* nextSibling_ = nullptr;
  bool linked_ = false;
};

namespace detail {
struct EnsureActiveAwaiter {
  Job* job = nullptr;
  bool await_ready() const noexcept { return false; }
  template <ContextPromise P>
  bool await_suspend(std::coroutine_handle<P> handle) noexcept {
    job = handle.promise().context().job.get();
    return false;
  }
  void await_resume() const {
    if (job) job->ensureActive();
  }
};
}  // namespace detail

// `co_await ensureActive()`: throws the CancellationException of the running coroutine's job
// when that job is cancelled; otherwise goes on without suspending.
inline detail::EnsureActiveAwaiter ensureActive() noexcept { return {}; }

// A CancellationException with the message "Job was cancelled".
std::exception_ptr makeCancellation(std::string message = "Job was cancelled");

}  // namespace corvanta

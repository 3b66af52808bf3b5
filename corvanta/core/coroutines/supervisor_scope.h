#pragma once
// SupervisorScope: a place to launch independent coroutines. Each launch gets a job of its own
// below the scope's job; a child that fails or is cancelled touches neither the scope nor any
// other child (its error stays in its job). Cancelling the scope cancels every child.
//
// A caller that must learn how a task ended, and must never be called back before it has its
// job in hand (a host stream's start block), passes the end handler to launch itself:
//
//   auto job = SupervisorScope::hostScope().launch(collect(stream, sink), [sink](const Job& ended) {
//     if (ended.isCancelled()) sink->cancelled(ended.cancellationCause());
//     else sink->completed(ended.completionError());     // null after a normal end
//   });
//   return [job] { job->cancel(); };                      // the cancel block
//
// The handler is in place before the task starts, runs exactly once, and always on one of the
// scope's dispatcher threads once the task's coroutine has ended: never on the caller's thread
// inside launch, also when the task ends at once or the scope is already cancelled.
#include <functional>
#include <memory>

#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/coroutines/job.h"
#include "corvanta/core/coroutines/task.h"

namespace corvanta {

class SupervisorScope {
 public:
  explicit SupervisorScope(std::shared_ptr<Dispatcher> dispatcher);
  SupervisorScope(const SupervisorScope&) = delete;
  SupervisorScope& operator=(const SupervisorScope&) = delete;

  // Called with the task's job when it has ended: isCancelled() tells a cancelled task, and
  // completionError() is its error (the CancellationException when cancelled; null after a
  // normal end).
  using EndHandler = std::function<void(const Job& ended)>;

  // Starts `task` on the scope's dispatcher; the returned job cancels that one task only.
  std::shared_ptr<Job> launch(Task<void> task);
  // The same, with `onEnd` attached before the task starts (see the file comment).
  std::shared_ptr<Job> launch(Task<void> task, EndHandler onEnd);
  void cancel();

  const std::shared_ptr<Dispatcher>& dispatcher() const noexcept { return dispatcher_; }
  const std::shared_ptr<Job>& job() const noexcept { return job_; }

  // The process-wide scope for host collections, on the default dispatcher; lives for the
  // process.
  static SupervisorScope& hostScope();

 private:
  std::shared_ptr<Dispatcher> dispatcher_;
  std::shared_ptr<Job> job_;
};

}  // namespace corvanta

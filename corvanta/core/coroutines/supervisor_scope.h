#pragma once
// SupervisorScope: a place to launch independent coroutines. Each launch gets a job of its own
// below the scope's job; a child that fails or is cancelled touches neither the scope nor any
// other child (its error stays in its job). Cancelling the scope cancels every child.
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

  // Starts `task` on the scope's dispatcher; the returned job cancels that one task only.
  std::shared_ptr<Job> launch(Task<void> task);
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

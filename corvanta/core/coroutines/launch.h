#pragma once
// Starting a task as a coroutine of its own. The started coroutine owns the task's frame and
// frees it when the task ends; the job tells how it ended and can cancel it.
#include <memory>

#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/coroutines/job.h"
#include "corvanta/core/coroutines/task.h"

namespace corvanta {

// How a started task takes its first step.
enum class StartMode {
  Dispatched,    // queued on its dispatcher
  Undispatched,  // inline on the calling thread up to its first wait (the caller must already be
                 // on that dispatcher); latest-wins steps start this way so no value waits in a queue
};

// Runs `task` under `job` on `dispatcher` and completes `job` with the task's error, or with
// nothing, when it ends. A job already cancelled when the task's turn comes completes with its
// cancellation and the task body never runs.
void startTask(Task<void> task, std::shared_ptr<Job> job, std::shared_ptr<Dispatcher> dispatcher,
               StartMode mode = StartMode::Dispatched);

// startTask under a new job below `parent` (a root job without one); returns that job.
std::shared_ptr<Job> launch(std::shared_ptr<Dispatcher> dispatcher, Task<void> task,
                            std::shared_ptr<Job> parent = nullptr);

}  // namespace corvanta

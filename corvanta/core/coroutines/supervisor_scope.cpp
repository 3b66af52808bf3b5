#include "corvanta/core/coroutines/supervisor_scope.h"

#include "corvanta/core/coroutines/dispatchers.h"
#include "corvanta/core/coroutines/launch.h"

namespace corvanta {

SupervisorScope::SupervisorScope(std::shared_ptr<Dispatcher> dispatcher)
    : dispatcher_(std::move(dispatcher)), job_(Job::create()) {}

std::shared_ptr<Job> SupervisorScope::launch(Task<void> task) {
  // Children never complete or fail the scope's job; their outcome stays in their own job.
  return corvanta::launch(dispatcher_, std::move(task), job_);
}

std::shared_ptr<Job> SupervisorScope::launch(Task<void> task, EndHandler onEnd) {
  auto job = Job::create(job_);
  // The job runs its completion handlers inside its own complete(), so the raw pointer is live;
  // a shared_ptr here would keep the job alive through its own handler list.
  job->invokeOnCompletion([ended = job.get(), onEnd = std::move(onEnd)] { onEnd(*ended); });
  startTask(std::move(task), job, dispatcher_);
  return job;
}

void SupervisorScope::cancel() { job_->cancel(); }

SupervisorScope& SupervisorScope::hostScope() {
  static SupervisorScope* scope = new SupervisorScope(Dispatchers::defaultDispatcher());
  return *scope;
}

}  // namespace corvanta

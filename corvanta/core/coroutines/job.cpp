#include "corvanta/core/coroutines/job.h"

#include <algorithm>

#include "corvanta/core/coroutines/suspend_cancellable.h"
#include "corvanta/core/error/throwable.h"

namespace corvanta {

std::exception_ptr makeCancellation(std::string message) {
  return makeError<CancellationException>(std::optional<std::string>(std::move(message)));
}

std::shared_ptr<Job> Job::create(std::shared_ptr<Job> parent) {
  std::shared_ptr<Job> job(new Job());
  if (parent) {
    job->parent_ = parent;
    parent->addChild(job);
  }
  return job;
}

Job::~Job() {
  // A job dropped without ever completing (never started) still leaves its parent's list.
  if (parent_) parent_->removeChild(this);
}

void Job::addChild(const std::shared_ptr<Job>& child) {
  std::exception_ptr cause;
  {
    std::lock_guard lock(mutex_);
    if (cancellationCause_) {
      cause = cancellationCause_;
    } else {
      child->nextSibling_ = firstChild_;
      if (firstChild_) firstChild_->previousSibling_ = child.get();
      firstChild_ = child.get();
      child->linked_ = true;
    }
  }
  if (cause) child->cancel(cause);
}

void Job::removeChild(Job* child) {
  std::lock_guard lock(mutex_);
  if (!child->linked_) return;
  if (child->previousSibling_) {
    child->previousSibling_->nextSibling_ = child->nextSibling_;
  } else {
    firstChild_ = child->nextSibling_;
  }
  if (child->nextSibling_) child->nextSibling_->previousSibling_ = child->previousSibling_;
  child->previousSibling_ = child->nextSibling_ = nullptr;
  child->linked_ = false;
}

void Job::cancel(std::exception_ptr cause) {
  if (!cause) cause = makeCancellation();
  std::vector<std::pair<HandlerId, CancelHandler>> handlers;
  std::vector<std::shared_ptr<Job>> children;
  {
    std::lock_guard lock(mutex_);
    if (cancellationCause_) return;
    cancellationCause_ = cause;
    cancelled_.store(true, std::memory_order_release);
    handlers.swap(cancelHandlers_);
    // The list empties here; a child already being destroyed (its owners gone) is skipped, and
    // its destructor then finds itself unlinked.
    for (Job* child = firstChild_; child;) {
      Job* next = child->nextSibling_;
      if (auto alive = child->weak_from_this().lock()) children.push_back(std::move(alive));
      child->previousSibling_ = child->nextSibling_ = nullptr;
      child->linked_ = false;
      child = next;
    }
    firstChild_ = nullptr;
  }
  for (auto& [id, handler] : handlers) handler(cause);
  for (auto& child : children) child->cancel(cause);
}

std::exception_ptr Job::cancellationCause() const {
  std::lock_guard lock(mutex_);
  return cancellationCause_;
}

void Job::ensureActive() const {
  if (!isCancelled()) return;
  std::rethrow_exception(cancellationCause());
}

std::optional<Job::HandlerId> Job::onCancel(CancelHandler handler) {
  std::lock_guard lock(mutex_);
  if (cancellationCause_) return std::nullopt;
  HandlerId id = nextHandlerId_++;
  cancelHandlers_.emplace_back(id, std::move(handler));
  return id;
}

void Job::removeOnCancel(HandlerId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(cancelHandlers_, [id](const auto& entry) { return entry.first == id; });
}

void Job::complete(std::exception_ptr error) {
  std::vector<std::function<void()>> handlers;
  {
    std::lock_guard lock(mutex_);
    if (completed_.load(std::memory_order_relaxed)) return;
    completionError_ = std::move(error);
    cancelHandlers_.clear();
    completed_.store(true, std::memory_order_release);
    handlers.swap(completionHandlers_);
  }
  if (parent_) {
    parent_->removeChild(this);
    // The parent is only needed while running; dropping it lets long-lived scopes forget us.
    parent_.reset();
  }
  for (auto& handler : handlers) handler();
}

std::exception_ptr Job::completionError() const {
  std::lock_guard lock(mutex_);
  return completionError_;
}

void Job::invokeOnCompletion(std::function<void()> handler) {
  {
    std::lock_guard lock(mutex_);
    if (!completed_.load(std::memory_order_relaxed)) {
      completionHandlers_.push_back(std::move(handler));
      return;
    }
  }
  handler();
}

Task<void> Job::join() {
  auto self = shared_from_this();
  // Named first: g++ 12 mishandles capturing lambdas inside a co_await expression.
  auto start = [self](Completion<void> done) { self->invokeOnCompletion([done] { done.resume(); }); };
  co_await suspendCancellable<void>(std::move(start));
}

Task<void> Job::joinNonCancellable() {
  auto self = shared_from_this();
  auto start = [self](Completion<void> done) { self->invokeOnCompletion([done] { done.resume(); }); };
  co_await suspendNonCancellable<void>(std::move(start));
}

}  // namespace corvanta

#if defined(__SANITIZE_THREAD__)
#define CORVANTA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CORVANTA_THREAD_SANITIZER 1
#endif
#endif

#if defined(CORVANTA_THREAD_SANITIZER)
// libstdc++ counts references to an exception object with atomics that ThreadSanitizer cannot
// see (the library is not instrumented), so an error read on one thread and released last on
// another is reported as a race although the count orders the two. Only that release is
// silenced. Defined here because every program that uses the runtime links this file.
extern "C" const char* __tsan_default_suppressions() {
  return "race:std::__exception_ptr::exception_ptr::_M_release\n";
}
#endif

#include "corvanta/core/coroutines/async_mutex.h"

namespace corvanta {

Task<void> AsyncMutex::lock() {
  // Named first: g++ 12 mishandles capturing lambdas inside a co_await expression.
  auto start = [this](Completion<void> done) {
    std::unique_lock guard(mutex_);
    if (!locked_) {
      locked_ = true;
      guard.unlock();
      // A cancel that won the race has already ended the wait: nobody holds the lock then.
      if (!done.resume()) unlock();
      return;
    }
    waiters_.push_back(std::move(done));
  };
  co_await suspendCancellable<void>(std::move(start));
}

bool AsyncMutex::tryLock() {
  std::lock_guard guard(mutex_);
  if (locked_) return false;
  locked_ = true;
  return true;
}

void AsyncMutex::unlock() {
  std::lock_guard guard(mutex_);
  // The lock passes straight to the first waiter still waiting; cancelled ones are skipped.
  while (!waiters_.empty()) {
    auto next = std::move(waiters_.front());
    waiters_.pop_front();
    if (next.resume()) return;
  }
  locked_ = false;
}

Task<AsyncMutex::Guard> AsyncMutex::scopedLock() {
  co_await lock();
  co_return Guard(this);
}

bool AsyncMutex::isLocked() const {
  std::lock_guard guard(mutex_);
  return locked_;
}

}  // namespace corvanta

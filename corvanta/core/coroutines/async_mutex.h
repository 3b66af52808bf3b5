#pragma once
// AsyncMutex: a mutex that suspends instead of blocking. Waiters get the lock first come, first
// served; a waiter cancelled while it waits leaves the queue with its CancellationException and
// never holds the lock. Not re-entrant.
//
//   auto guard = co_await mutex.scopedLock();   // unlocked when guard goes out of scope
#include <deque>
#include <mutex>

#include "corvanta/core/coroutines/suspend_cancellable.h"
#include "corvanta/core/coroutines/task.h"

namespace corvanta {

class AsyncMutex {
 public:
  class Guard {
   public:
    Guard() noexcept = default;
    explicit Guard(AsyncMutex* mutex) noexcept : mutex_(mutex) {}
    Guard(Guard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        release();
        mutex_ = std::exchange(other.mutex_, nullptr);
      }
      return *this;
    }
    ~Guard() { release(); }
    void release() noexcept {
      if (mutex_) std::exchange(mutex_, nullptr)->unlock();
    }

   private:
    AsyncMutex* mutex_ = nullptr;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // Suspends until the lock is this caller's.
  Task<void> lock();
  // Takes the lock when it is free, without waiting.
  bool tryLock();
  // Hands the lock to the next waiter, or frees it.
  void unlock();
  // lock(), then a guard that unlocks.
  Task<Guard> scopedLock();
  bool isLocked() const;

 private:
  mutable std::mutex mutex_;
  bool locked_ = false;
  std::deque<Completion<void>> waiters_;
};

}  // namespace corvanta

#pragma once
// Helpers for the runtime's tests: an external operation answered from a thread of the test's
// choosing, and bounded waits for conditions that other threads make true.
#include <dirent.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "corvanta/core/coroutines/suspend_cancellable.h"
#include "corvanta/core/coroutines/task.h"

namespace corvanta::testing {

using namespace std::chrono_literals;

// Polls `condition` until it holds or `timeout` passes; returns whether it held.
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20000ms) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The threads this process runs now.
inline std::size_t threadCount() {
  std::size_t count = 0;
  DIR* tasks = opendir("/proc/self/task");
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(tasks);
  return count;
}

// Stands for an outside service (an HTTP transfer, a Firebase call): each wait started through
// it is recorded with a start counter, and the test answers it later, from any thread.
template <class T>
class ExternalOperation {
 public:
  // A task waiting, cancellably, for this operation's next answer.
  Task<T> wait() { return waitOn(this); }

  std::size_t started() const {
    std::lock_guard lock(mutex_);
    return pending_.size() + answered_;
  }
  std::size_t pending() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
  }

  // Answers the oldest pending wait; returns what Completion::resume returned.
  template <class V>
  bool answer(V&& value) {
    auto done = takeOldest();
    return done.resume(std::forward<V>(value));
  }
  bool fail(std::exception_ptr error) { return takeOldest().fail(std::move(error)); }

 private:
  static Task<T> waitOn(ExternalOperation* self) {
    auto start = [self](Completion<T> done) {
      std::lock_guard lock(self->mutex_);
      self->pending_.push_back(std::move(done));
    };
    co_return co_await suspendCancellable<T>(start);
  }
  Completion<T> takeOldest() {
    std::lock_guard lock(mutex_);
    auto done = pending_.front();
    pending_.erase(pending_.begin());
    ++answered_;
    return done;
  }

  mutable std::mutex mutex_;
  std::vector<Completion<T>> pending_;
  std::size_t answered_ = 0;
};

// A one-way latch that tasks can wait for without blocking a thread.
class Gate {
 public:
  Task<void> wait() { return waitOn(this, true); }
  // A wait that the waiter's cancellation does not end.
  Task<void> waitNonCancellable() { return waitOn(this, false); }
  void open() {
    std::vector<Completion<void>> waiters;
    {
      std::lock_guard lock(mutex_);
      open_ = true;
      waiters.swap(waiters_);
    }
    for (auto& waiter : waiters) waiter.resume();
  }

 private:
  static Task<void> waitOn(Gate* self, bool cancellable) {
    auto start = [self](Completion<void> done) {
      {
        std::lock_guard lock(self->mutex_);
        if (!self->open_) {
          self->waiters_.push_back(done);
          return;
        }
      }
      done.resume();
    };
    if (cancellable) {
      co_await suspendCancellable<void>(start);
    } else {
      co_await suspendNonCancellable<void>(start);
    }
  }
  std::mutex mutex_;
  bool open_ = false;
  std::vector<Completion<void>> waiters_;
};

}  // namespace corvanta::testing

#pragma once
// StateFlow<T>: a hot stream that always has a current value. Collecting it gives the current
// value first, then each change; a collector slower than the changes gets only the newest value
// (and never the same value twice in a row). Collection never ends on its own.
// MutableStateFlow<T> adds setValue: a value equal to the current one changes nothing and wakes
// nobody. Both are handles: copies share one state. T needs operator==.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/coroutines/suspend_cancellable.h"
#include "corvanta/core/coroutines/task.h"

namespace corvanta {

namespace detail {

template <class T>
class StateFlowCore {
 public:
  explicit StateFlowCore(T initial) : value_(std::move(initial)) {}

  std::pair<T, std::uint64_t> snapshot() const {
    std::lock_guard lock(mutex_);
    return {value_, version_};
  }

  bool set(T value) {
    std::vector<Completion<void>> waiters;
    {
      std::lock_guard lock(mutex_);
      if (value_ == value) return false;
      value_ = std::move(value);
      ++version_;
      waiters.swap(waiters_);
    }
    for (auto& waiter : waiters) waiter.resume();
    return true;
  }

  bool compareAndSet(const T& expected, T value) {
    std::vector<Completion<void>> waiters;
    {
      std::lock_guard lock(mutex_);
      if (!(value_ == expected)) return false;
      if (value_ == value) return true;
      value_ = std::move(value);
      ++version_;
      waiters.swap(waiters_);
    }
    for (auto& waiter : waiters) waiter.resume();
    return true;
  }

  // Completes once the version differs from `seen`.
  auto awaitChangeAfter(std::uint64_t seen) {
    return suspendCancellable<void>([this, seen](Completion<void> done) {
      {
        std::lock_guard lock(mutex_);
        if (version_ == seen) {
          // Waits of cancelled collectors are dropped here rather than piling up; the sweep
          // runs only once the list has doubled since the last one, so each wait costs O(1).
          if (waiters_.size() >= sweepAt_) {
            std::erase_if(waiters_, [](const Completion<void>& waiter) { return !waiter.isActive(); });
            sweepAt_ = std::max(kFirstSweep, 2 * waiters_.size());
          }
          waiters_.push_back(std::move(done));
          return;
        }
      }
      done.resume();
    });
  }

 private:
  mutable std::mutex mutex_;
  T value_;
  std::uint64_t version_ = 0;
  static constexpr std::size_t kFirstSweep = 64;
  std::vector<Completion<void>> waiters_;
  std::size_t sweepAt_ = kFirstSweep;
};

template <class T>
Task<void> collectState(std::shared_ptr<StateFlowCore<T>> core, FlowCollector<T> collector) {
  std::optional<T> last;
  std::uint64_t seen = 0;
  bool first = true;
  for (;;) {
    auto [value, version] = core->snapshot();
    if (first || version != seen) {
      first = false;
      seen = version;
      if (!last || !(*last == value)) {
        last = value;
        co_await collector.emit(std::move(value));
      }
      continue;
    }
    co_await core->awaitChangeAfter(seen);
  }
}

}  // namespace detail

template <class T>
class StateFlow {
 public:
  T value() const { return core_->snapshot().first; }

  // The cold view: each collection gives the current value, then each change.
  Flow<T> asFlow() const {
    auto core = core_;
    return Flow<T>([core](FlowCollector<T> collector) { return detail::collectState<T>(core, std::move(collector)); });
  }
  template <class F>
  Task<void> collect(F action) const {
    return asFlow().collect(std::move(action));
  }

 protected:
  explicit StateFlow(std::shared_ptr<detail::StateFlowCore<T>> core) : core_(std::move(core)) {}
  std::shared_ptr<detail::StateFlowCore<T>> core_;
};

template <class T>
class MutableStateFlow : public StateFlow<T> {
 public:
  explicit MutableStateFlow(T initial)
      : StateFlow<T>(std::make_shared<detail::StateFlowCore<T>>(std::move(initial))) {}

  // Makes `value` current; returns false (and wakes nobody) when it equals the current value.
  bool setValue(T value) { return this->core_->set(std::move(value)); }
  // Sets `value` only when the current value equals `expected`.
  bool compareAndSet(const T& expected, T value) { return this->core_->compareAndSet(expected, std::move(value)); }
  // The read-only view.
  StateFlow<T> asStateFlow() const { return *this; }
};

}  // namespace corvanta

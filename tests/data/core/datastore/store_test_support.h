#pragma once
// Helpers for the preferences store's tests: a collector that runs in the background and records
// what it gets, and a file system that counts writes and fails on request.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "corvanta/core/coroutines/dispatchers.h"
#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/coroutines/job.h"
#include "corvanta/core/coroutines/launch.h"
#include "corvanta/core/error/throwable.h"
#include "corvanta/data/core/datastore/preferences_file.h"

namespace corvanta::testing {

using namespace std::chrono_literals;

// Polls `condition` until it holds or `timeout` passes.
inline bool eventuallyTrue(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5000ms) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Collects a flow on the default dispatcher until destroyed. With `holdFirst`, the collector
// stays inside its first item until release(), like a collector slower than the changes.
template <class T>
class FlowProbe {
 public:
  explicit FlowProbe(Flow<T> flow, bool holdFirst = false) : state_(std::make_shared<State>()) {
    state_->holding = holdFirst;
    job_ = launch(Dispatchers::defaultDispatcher(), run(std::move(flow), state_));
  }
  ~FlowProbe() {
    release();
    job_->cancel();
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_for(lock, 5s, [&] { return state_->ended; });
  }
  FlowProbe(const FlowProbe&) = delete;
  FlowProbe& operator=(const FlowProbe&) = delete;

  // Waits until `count` items came (or the collection ended); answers the items so far.
  std::vector<T> awaitItems(std::size_t count, std::chrono::milliseconds timeout = 5000ms) {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_for(lock, timeout, [&] { return state_->items.size() >= count || state_->ended; });
    return state_->items;
  }
  std::vector<T> items() {
    std::lock_guard lock(state_->mutex);
    return state_->items;
  }
  // The error the collection ended with, once it ended (null while it runs).
  std::exception_ptr awaitError(std::chrono::milliseconds timeout = 5000ms) {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_for(lock, timeout, [&] { return state_->ended; });
    return state_->error;
  }
  void release() {
    std::lock_guard lock(state_->mutex);
    state_->holding = false;
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<T> items;
    std::exception_ptr error;
    bool ended = false;
    bool holding = false;
  };

  static Task<void> run(Flow<T> flow, std::shared_ptr<State> state) {
    std::exception_ptr error;
    // Named, not a temporary of the co_await expression: g++ 12 destroys those twice.
    auto record = [state](T item) {
      std::unique_lock lock(state->mutex);
      state->items.push_back(std::move(item));
      state->changed.notify_all();
      state->changed.wait_for(lock, 10s, [&] { return !state->holding; });
    };
    try {
      Task<void> collecting = flow.collect(std::move(record));
      co_await std::move(collecting);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(state->mutex);
    state->error = error;
    state->ended = true;
    state->changed.notify_all();
  }

  std::shared_ptr<State> state_;
  std::shared_ptr<Job> job_;
};

// The standard file system, counting the files it writes and failing a chosen step on request.
class TestFileSystem : public PreferencesFileSystem {
 public:
  enum class Failure { None, WriteHalfway, Rename };

  void failNext(Failure failure) {
    std::lock_guard lock(mutex_);
    failure_ = failure;
  }
  int writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }

  // Runs once with the scratch file's path just before the next write creates it, as another
  // process that wins the race to that path would.
  void beforeNextWrite(std::function<void(const std::string&)> plant) {
    std::lock_guard lock(mutex_);
    plant_ = std::move(plant);
  }

  void writeFile(const std::string& path, std::string_view bytes) override {
    std::function<void(const std::string&)> plant;
    {
      std::lock_guard lock(mutex_);
      plant.swap(plant_);
    }
    if (plant) plant(path);
    if (take(Failure::WriteHalfway)) {
      // Half the bytes reach the scratch file, then the disk is full.
      PreferencesFileSystem::writeFile(path, bytes.substr(0, bytes.size() / 2));
      throw IOException(std::optional<std::string>("No space left on device"));
    }
    PreferencesFileSystem::writeFile(path, bytes);
    std::lock_guard lock(mutex_);
    ++writes_;
  }
  void rename(const std::string& from, const std::string& to) override {
    if (take(Failure::Rename)) throw IOException(std::optional<std::string>("Input/output error"));
    PreferencesFileSystem::rename(from, to);
  }

 private:
  bool take(Failure failure) {
    std::lock_guard lock(mutex_);
    if (failure_ != failure) return false;
    failure_ = Failure::None;
    return true;
  }

  mutable std::mutex mutex_;
  Failure failure_ = Failure::None;
  int writes_ = 0;
  std::function<void(const std::string&)> plant_;
};

}  // namespace corvanta::testing

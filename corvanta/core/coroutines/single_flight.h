#pragma once
// SingleFlight<T>: one run of an operation, shared by every caller that asks while it is in flight.
//
//   SingleFlight<std::string> refreshes{Dispatchers::io()};
//   auto refresh = [self] { return refreshTokens(self); };   // named: see task.h on g++ 12
//   std::string token = co_await refreshes.join(refresh);
//
// The first caller starts the run (the task `make` returns) as a job of its own on the flight's
// dispatcher; callers that arrive before it ends wait for its outcome, value or error, instead of
// starting another. Each caller's wait is its own: a cancelled caller leaves at once, and the run
// goes on to its end whoever still waits (the started work is not withdrawn), so at most one run
// is in flight at any time. Once a run has ended, the next caller starts a new one.
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/coroutines/job.h"
#include "corvanta/core/coroutines/launch.h"
#include "corvanta/core/coroutines/suspend_cancellable.h"
#include "corvanta/core/coroutines/task.h"

namespace corvanta {

template <class T>
class SingleFlight {
 public:
  explicit SingleFlight(std::shared_ptr<Dispatcher> dispatcher)
      : state_(std::make_shared<State>(std::move(dispatcher))) {}

  // The outcome of the run in flight, or of a new run of `make()` when none is. `make` is called
  // on the joining thread, only by the caller that starts the run.
  template <class Make>
    requires std::is_invocable_r_v<Task<T>, Make&>
  Task<T> join(Make make) {
    return waitFor(state_, std::move(make));
  }

 private:
  struct State {
    explicit State(std::shared_ptr<Dispatcher> d) : dispatcher(std::move(d)) {}

    const std::shared_ptr<Dispatcher> dispatcher;
    std::mutex mutex;
    bool running = false;
    std::uint64_t nextWaiter = 0;
    std::vector<std::pair<std::uint64_t, Completion<T>>> waiters;
  };

  template <class Make>
  static Task<T> waitFor(std::shared_ptr<State> state, Make make) {
    auto arriving = [&state, &make](Completion<T> done) { arrive(state, make, std::move(done)); };
    co_return co_await suspendCancellable<T>(arriving);
  }

  template <class Make>
  static void arrive(const std::shared_ptr<State>& state, Make& make, Completion<T> done) {
    std::uint64_t id;
    bool starts;
    {
      std::lock_guard lock(state->mutex);
      id = state->nextWaiter++;
      state->waiters.emplace_back(id, done);
      starts = !std::exchange(state->running, true);
    }
    // A caller that leaves is forgotten at once, so a long run gathers no abandoned waits.
    done.invokeOnCancellation([weak = std::weak_ptr<State>(state), id] {
      if (auto alive = weak.lock()) {
        std::lock_guard lock(alive->mutex);
        std::erase_if(alive->waiters, [id](const auto& waiter) { return waiter.first == id; });
      }
    });
    if (!starts) return;
    Task<T> run;
    try {
      run = make();
    } catch (...) {
      settle(*state, std::nullopt, std::current_exception());
      return;
    }
    // On the flight's own dispatcher the run takes its first steps right here, as no queue is
    // needed to reach it; elsewhere it is queued there.
    const StartMode mode = state->dispatcher->isCurrent() ? StartMode::Undispatched : StartMode::Dispatched;
    startTask(runThenSettle(state, std::move(run)), Job::create(), state->dispatcher, mode);
  }

  static Task<void> runThenSettle(std::shared_ptr<State> state, Task<T> run) {
    std::optional<T> value;
    std::exception_ptr error;
    try {
      value.emplace(co_await std::move(run));
    } catch (...) {
      error = std::current_exception();
    }
    settle(*state, std::move(value), std::move(error));
  }

  // Ends the run: every caller waiting for it gets its outcome, and the next caller starts anew.
  static void settle(State& state, std::optional<T> value, std::exception_ptr error) {
    std::vector<std::pair<std::uint64_t, Completion<T>>> waiters;
    {
      std::lock_guard lock(state.mutex);
      state.running = false;
      waiters.swap(state.waiters);
    }
    for (auto& [id, done] : waiters) {
      if (error) {
        done.fail(error);
      } else {
        done.resume(*value);
      }
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace corvanta

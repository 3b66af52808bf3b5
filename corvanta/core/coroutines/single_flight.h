#pragma once
// SingleFlight<T>: one run of an operation at a time, shared by every caller that asks meanwhile.
//
//   SingleFlight<std::string> refreshes;
//   auto refresh = [self] { return refreshTokens(self); };   // named: see task.h on g++ 12
//   std::string token = co_await refreshes.join(refresh);
//
// A caller that finds no run in flight runs the task `make` returns itself, in its own context,
// as if it had awaited it directly. Callers that arrive meanwhile wait for that run's outcome,
// value or error, instead of starting another. A waiting caller that is cancelled leaves at once.
// When the running caller is cancelled, its run ends as its cancellation ends it (a transfer is
// withdrawn), and the first caller still waiting runs the operation anew: there is never more
// than one run in flight, and a caller never gets another caller's cancellation.
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvanta/core/coroutines/coroutine_context.h"
#include "corvanta/core/coroutines/job.h"
#include "corvanta/core/coroutines/suspend_cancellable.h"
#include "corvanta/core/coroutines/task.h"
#include "corvanta/core/error/throwable.h"

namespace corvanta {

template <class T>
class SingleFlight {
 public:
  // The outcome of the run in flight, or of a run of `make()` by this caller when none is.
  template <class Make>
    requires std::is_invocable_r_v<Task<T>, Make&>
  Task<T> join(Make make) {
    return joinOrRun(state_, std::move(make));
  }

 private:
  // A waiter's answer: the run's value, or none when the waiter is to run the operation itself.
  using Turn = std::optional<T>;

  struct State {
    std::mutex mutex;
    bool running = false;
    std::uint64_t nextWaiter = 0;
    std::vector<std::pair<std::uint64_t, Completion<Turn>>> waiters;
  };

  template <class Make>
  static Task<T> joinOrRun(std::shared_ptr<State> state, Make make) {
    auto arriving = [&state](Completion<Turn> done) { arrive(state, std::move(done)); };
    Turn shared = co_await suspendCancellable<Turn>(arriving);
    if (shared) co_return std::move(*shared);

    CoroutineContext context = co_await currentContext();
    std::optional<T> value;
    std::exception_ptr error;
    try {
      Task<T> running = make();
      value.emplace(co_await std::move(running));
    } catch (const CancellationException&) {
      error = std::current_exception();
      // Only this caller's own cancellation passes the run on; any other ends it for everyone.
      if (context.job && context.job->isCancelled()) {
        passOn(*state);
        std::rethrow_exception(error);
      }
    } catch (...) {
      error = std::current_exception();
    }
    settle(*state, value, error);
    if (error) std::rethrow_exception(error);
    co_return std::move(*value);
  }

  // Runs at once inside the caller's wait: it either takes the run (answered at once with no
  // value) or waits for the run in flight. Both under one lock, so no run ends unseen between.
  static void arrive(const std::shared_ptr<State>& state, Completion<Turn> done) {
    std::uint64_t id;
    {
      std::lock_guard lock(state->mutex);
      if (!state->running) {
        state->running = true;
        done.resume(std::nullopt);
        return;
      }
      id = state->nextWaiter++;
      state->waiters.emplace_back(id, done);
    }
    // A caller that leaves is forgotten at once, so a long run gathers no abandoned waits.
    done.invokeOnCancellation([weak = std::weak_ptr<State>(state), id] {
      if (auto alive = weak.lock()) {
        std::lock_guard lock(alive->mutex);
        std::erase_if(alive->waiters, [id](const auto& waiter) { return waiter.first == id; });
      }
    });
  }

  // The running caller was cancelled: the first caller still waiting runs the operation now.
  static void passOn(State& state) {
    for (;;) {
      std::optional<Completion<Turn>> next;
      {
        std::lock_guard lock(state.mutex);
        if (state.waiters.empty()) {
          state.running = false;
          return;
        }
        next.emplace(std::move(state.waiters.front().second));
        state.waiters.erase(state.waiters.begin());
      }
      // False when that caller has just been cancelled too: the next one then.
      if (next->resume(std::nullopt)) return;
    }
  }

  // The run ended: every caller waiting for it gets its outcome, and the next caller runs anew.
  static void settle(State& state, const std::optional<T>& value, const std::exception_ptr& error) {
    std::vector<std::pair<std::uint64_t, Completion<Turn>>> waiters;
    {
      std::lock_guard lock(state.mutex);
      state.running = false;
      waiters.swap(state.waiters);
    }
    for (auto& waiter : waiters) {
      if (error) {
        waiter.second.fail(error);
      } else {
        waiter.second.resume(Turn(std::in_place, *value));
      }
    }
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace corvanta

#pragma once
// runBlocking: the one blocking bridge. Runs a task to its end on a nested event loop on the
// calling thread and returns its value or rethrows its error. The task runs on that loop (its
// dispatcher), in a root job of its own; its first steps run at once, and completions that come
// from other threads wake the loop. Safe on a pool thread, also when every thread of that pool
// is inside runBlocking, as long as the awaited completion does not need that pool. runBlocking
// returns when the task ends: work the task started on the loop and did not wait for (a launch
// onto the current dispatcher) is dropped with the loop; the runtime's own operators always wait
// for what they start.
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "corvanta/core/coroutines/task.h"

namespace corvanta {

namespace detail {
void runBlockingVoid(Task<void> task);

template <class T>
Task<void> storeResult(Task<T> task, std::optional<T>* out) {
  out->emplace(co_await std::move(task));
}
}  // namespace detail

template <class T>
T runBlocking(Task<T> task) {
  if constexpr (std::is_void_v<T>) {
    detail::runBlockingVoid(std::move(task));
  } else {
    std::optional<T> result;
    detail::runBlockingVoid(detail::storeResult(std::move(task), &result));
    return std::move(*result);
  }
}

}  // namespace corvanta

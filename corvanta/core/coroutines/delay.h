#pragma once
// `co_await delay(d)`: suspends the running coroutine for `d` on a steady clock. Cancellable: a
// cancelled delay ends at once with the job's CancellationException and its timer is withdrawn.
#include <chrono>

#include "corvanta/core/coroutines/task.h"

namespace corvanta {

Task<void> delay(std::chrono::nanoseconds duration);

}  // namespace corvanta

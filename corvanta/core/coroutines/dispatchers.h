#pragma once
// The three process-wide dispatchers. Each is created on first use and lives for the process
// (never destroyed, so work queued at exit cannot touch a dead pool).
#include <cstddef>
#include <memory>

#include "corvanta/core/coroutines/dispatcher.h"

namespace corvanta {

class Dispatchers {
 public:
  // Worker pool for blocking and waiting work ("io"): kIoThreads threads, or more on a machine
  // with more cores.
  static const std::shared_ptr<Dispatcher>& io();
  // Pool sized to the machine ("default"): one thread per core, at least two.
  static const std::shared_ptr<Dispatcher>& defaultDispatcher();
  // One thread ("main").
  static const std::shared_ptr<Dispatcher>& main();

  static constexpr std::size_t kIoThreads = 64;
  static std::size_t ioThreadCount() noexcept;
  static std::size_t defaultThreadCount() noexcept;
};

}  // namespace corvanta

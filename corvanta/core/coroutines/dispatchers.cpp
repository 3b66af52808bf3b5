/*
 * Builds three process-wide thread pools, each on the first call to its accessor, sized from the
 * hardware thread count. Each is reached through a heap shared_ptr that is never freed, and a
 * function-local static reference to it.
 */
#include "corvanta/core/coroutines/dispatchers.h"

#include <algorithm>
#include <thread>

namespace corvanta {

namespace {
std::size_t cores() noexcept {
  auto count = static_cast<std::size_t>(std::thread::hardware_concurrency());
  // hardware_concurrency reports 0 when unknown; using 1 keeps every pool size at least one.
  return count == 0 ? 1 : count;
}

// Never destroyed: pools outlive every static that might still post to them at exit.
const std::shared_ptr<Dispatcher>& makeForever(const char* name, std::size_t threads) {
  auto* holder = new std::shared_ptr<Dispatcher>(std::make_shared<ThreadPoolDispatcher>(name, threads));
  return *holder;
}
}  // namespace

// With 8 cores this gives max(64, 8) = 64 threads; with 128 cores it gives 128.
std::size_t Dispatchers::ioThreadCount() noexcept { return std::max(kIoThreads, cores()); }
// A single-core machine still gets two threads.
std::size_t Dispatchers::defaultThreadCount() noexcept { return std::max<std::size_t>(2, cores()); }

const std::shared_ptr<Dispatcher>& Dispatchers::io() {
  // Holding a reference means no destructor runs at exit. The language runs this initializer once,
  // even when first callers race.
  static const std::shared_ptr<Dispatcher>& instance = makeForever("io", ioThreadCount());
  return instance;
}

const std::shared_ptr<Dispatcher>& Dispatchers::defaultDispatcher() {
  static const std::shared_ptr<Dispatcher>& instance = makeForever("default", defaultThreadCount());
  return instance;
}

const std::shared_ptr<Dispatcher>& Dispatchers::main() {
  static const std::shared_ptr<Dispatcher>& instance = makeForever("main", 1);
  return instance;
}

}  // namespace corvanta

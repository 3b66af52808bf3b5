#include "corvanta/core/coroutines/dispatcher.h"

#include <thread>

#include <asio/post.hpp>

namespace corvanta {

namespace {
thread_local Dispatcher* currentDispatcher = nullptr;
// The pool whose worker the calling thread is (set by every handler the pool runs).
thread_local const ThreadPoolDispatcher* workerOf = nullptr;
}

Dispatcher* Dispatcher::current() noexcept { return currentDispatcher; }

Dispatcher::RunningScope::RunningScope(Dispatcher* dispatcher) noexcept : previous_(currentDispatcher) {
  currentDispatcher = dispatcher;
}

Dispatcher::RunningScope::~RunningScope() { currentDispatcher = previous_; }

ThreadPoolDispatcher::ThreadPoolDispatcher(std::string name, std::size_t threads)
    : Dispatcher(std::move(name)),
      threads_(threads == 0 ? 1 : threads),
      pool_(std::make_unique<asio::thread_pool>(threads_)) {}

ThreadPoolDispatcher::~ThreadPoolDispatcher() {
  pool_->stop();
  if (workerOf == this) {
    // A thread cannot join itself: a helper joins the pool once this handler has returned.
    std::thread([pool = std::move(pool_)] { pool->join(); }).detach();
    return;
  }
  pool_->join();
}

void ThreadPoolDispatcher::post(std::function<void()> work) {
  asio::post(*pool_, [this, work = std::move(work)] {
    workerOf = this;
    RunningScope running(this);
    work();
  });
}

void ThreadPoolDispatcher::resume(std::coroutine_handle<> handle) {
  asio::post(*pool_, [this, handle] {
    workerOf = this;
    RunningScope running(this);
    handle.resume();
  });
}

}  // namespace corvanta

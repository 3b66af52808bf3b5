#include "corvanta/core/coroutines/dispatcher.h"

#include <thread>
#include <utility>
#include <vector>

#include <asio/post.hpp>

namespace corvanta {

namespace {
thread_local Dispatcher* currentDispatcher = nullptr;
// The pool whose worker the calling thread is (set by every handler the pool runs).
thread_local const ThreadPoolDispatcher* workerOf = nullptr;

using HeldWaiters = std::vector<std::pair<std::shared_ptr<Dispatcher>, std::coroutine_handle<>>>;
// The waiters the running pool handler settled for other dispatchers; null outside a handler.
thread_local HeldWaiters* heldWaiters = nullptr;

void postAll(HeldWaiters& waiters) {
  HeldWaiters posting;
  posting.swap(waiters);
  for (auto& [dispatcher, handle] : posting) dispatcher->resume(handle);
}
}  // namespace

Dispatcher* Dispatcher::current() noexcept { return currentDispatcher; }

void Dispatcher::resumeWaiter(const std::shared_ptr<Dispatcher>& target, std::coroutine_handle<> handle) {
  if (heldWaiters && currentDispatcher != target.get()) {
    heldWaiters->emplace_back(target, handle);
    return;
  }
  target->resume(handle);
}

Dispatcher::BlockingScope::BlockingScope() noexcept : held_(std::exchange(heldWaiters, nullptr)) {
  if (held_) postAll(*static_cast<HeldWaiters*>(held_));
}

Dispatcher::BlockingScope::~BlockingScope() { heldWaiters = static_cast<HeldWaiters*>(held_); }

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

template <class Work>
void ThreadPoolDispatcher::runHandler(Work& work) {
  workerOf = this;
  RunningScope running(this);
  HeldWaiters held;
  struct Release {
    HeldWaiters& held;
    HeldWaiters* previous;
    ~Release() {
      heldWaiters = previous;
      postAll(held);
    }
  } release{held, std::exchange(heldWaiters, &held)};
  work();
}

void ThreadPoolDispatcher::post(std::function<void()> work) {
  asio::post(*pool_, [this, work = std::move(work)] { runHandler(work); });
}

void ThreadPoolDispatcher::resume(std::coroutine_handle<> handle) {
  asio::post(*pool_, [this, handle] {
    auto resumeTask = [handle] { handle.resume(); };
    runHandler(resumeTask);
  });
}

}  // namespace corvanta

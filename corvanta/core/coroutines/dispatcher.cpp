#include "corvanta/core/coroutines/dispatcher.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

namespace corvanta {

namespace {
thread_local Dispatcher* currentDispatcher = nullptr;
// The pool whose worker the calling thread is.
thread_local const ThreadPoolDispatcher* workerOf = nullptr;

using HeldWaiters = std::vector<std::pair<std::shared_ptr<Dispatcher>, std::coroutine_handle<>>>;
// The waiters the running pool handler settled for other dispatchers; null outside a handler.
thread_local HeldWaiters* heldWaiters = nullptr;

// A pool whose reactor the calling worker will watch when the work it runs returns, unless
// another worker watches it by then; null outside a pool's work and inside a BlockingScope.
struct OwedWatch {
  virtual void handOver() noexcept = 0;  // another worker watches while the owing one blocks

 protected:
  ~OwedWatch() = default;
};
thread_local OwedWatch* owedWatch = nullptr;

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

void Dispatcher::releaseHeldWaiters() {
  if (heldWaiters && !heldWaiters->empty()) postAll(*heldWaiters);
}

Dispatcher::BlockingScope::BlockingScope() noexcept {
  releaseHeldWaiters();
  held_ = std::exchange(heldWaiters, nullptr);
  owedWatch_ = std::exchange(owedWatch, nullptr);
  if (owedWatch_) static_cast<OwedWatch*>(owedWatch_)->handOver();
}

Dispatcher::BlockingScope::~BlockingScope() {
  heldWaiters = static_cast<HeldWaiters*>(held_);
  owedWatch = static_cast<OwedWatch*>(owedWatch_);
}

Dispatcher::RunningScope::RunningScope(Dispatcher* dispatcher) noexcept : previous_(currentDispatcher) {
  currentDispatcher = dispatcher;
}

Dispatcher::RunningScope::~RunningScope() { currentDispatcher = previous_; }

// Runs one piece of `dispatcher`'s work on the calling thread: marked as that dispatcher's, with
// the waiters it settles for other dispatchers posted when it returns, `beforePosting` first.
template <class Work, class BeforePosting>
void runAsWorkOf(Dispatcher* dispatcher, Work&& work, BeforePosting&& beforePosting) {
  Dispatcher::RunningScope running(dispatcher);
  HeldWaiters held;
  struct Release {
    HeldWaiters& held;
    HeldWaiters* previous;
    BeforePosting& beforePosting;
    ~Release() {
      heldWaiters = previous;
      if (held.empty()) return;
      beforePosting();
      postAll(held);
    }
  } release{held, std::exchange(heldWaiters, &held), beforePosting};
  work();
}

struct ThreadPoolDispatcher::Workers final : OwedWatch {
  // Where one worker sleeps: it is woken alone, by whoever takes it off the idle stack.
  struct WakeSlot {
    std::condition_variable wake;
    bool claimed = false;  // taken off the idle stack to run work or to lead
  };

  Workers(ThreadPoolDispatcher* dispatcher, std::size_t threadCount)
      : owner(dispatcher), slots(std::make_unique<WakeSlot[]>(threadCount)) {
    idle.reserve(threadCount);  // going idle never allocates
  }

  void run(WakeSlot& slot) {
    workerOf = owner;
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(mutex);
    for (;;) {
      if (stopping) return;
      // A worker back from a task that started operations watches them unless another does.
      if (leader == std::thread::id() && inFlight.load() > 0) lead(self);
      // The leader leaves queued work to the workers woken for it.
      if (!queue.empty() && (leader != self || woken < queue.size())) {
        std::function<void()> work = std::move(queue.front());
        queue.pop_front();
        WakeSlot* next = leader == self ? resignLocked() : nullptr;
        lock.unlock();
        if (next) next->wake.notify_one();
        const bool returning = runOwingWatch(work);
        work = nullptr;  // what it holds ends outside the lock
        lock.lock();
        if (returning) backLocked();
        continue;
      }
      if (leader == std::thread::id()) lead(self);
      if (leader == self) {
        polling = true;
        lock.unlock();
        const bool returning = runOwingWatch([this] { reactor.run_one(); });
        lock.lock();
        if (returning) backLocked();
        stopPollingLocked();
        continue;
      }
      // Last in, first woken: the next work goes to the worker whose caches and processor are
      // still warm, and workers that stay idle stay asleep.
      slot.claimed = false;
      idle.push_back(&slot);
      slot.wake.wait(lock, [&] { return slot.claimed || stopping; });
      if (slot.claimed) --woken;
    }
  }

  void lead(std::thread::id self) {
    leader = self;
    leaderPresent.store(true);
  }

  // Runs the pool's work; operations it starts while nobody watches the reactor are watched by
  // this worker when the work returns, so no other worker is woken for them meanwhile. True when
  // the worker was marked as returning (markReturning); the caller then calls backLocked.
  template <class Work>
  bool runOwingWatch(Work&& work) {
    owedWatch = this;
    bool returning = false;
    runAsWorkOf(owner, work, [&] { returning = markReturning(); });
    owedWatch = nullptr;
    return returning;
  }

  // A worker whose work settled waiters of other dispatchers is about to take the lock again:
  // work posted meanwhile (often what those waiters hand back at once) waits for it rather than
  // waking a sleeper, also when the waiter woken takes this worker's processor first.
  bool markReturning() {
    std::lock_guard lock(mutex);
    if (stopping) return false;
    ++returning;
    return true;
  }

  // Under the lock: a worker marked as returning is back; it honours one claim on it, if any.
  void backLocked() {
    --returning;
    if (returningClaimed > returning) --returningClaimed;
  }

  // The worker that owed the watch is about to block: a sleeper watches instead.
  void handOver() noexcept override {
    std::unique_lock lock(mutex);
    if (leader != std::thread::id() || inFlight.load() <= 0) return;
    if (WakeSlot* slot = claimSleeperLocked()) {
      lock.unlock();
      slot->wake.notify_one();
    }
  }

  // Under the lock: the leader no longer waits on the reactor. An interruption still pending
  // there ends its next wait at once, which costs nothing; a post from now on that finds no
  // sleeper interrupts its next wait afresh.
  void stopPollingLocked() {
    polling = false;
    interrupting = false;
  }

  // Under the lock, by the leader: the reactor is left to the next idle worker; the sleeper to
  // wake for it (operations are in flight), which the caller wakes after the lock, or null.
  WakeSlot* resignLocked() {
    leader = std::thread::id();
    stopPollingLocked();
    leaderPresent.store(false);
    return inFlight.load() > 0 ? claimSleeperLocked() : nullptr;
  }

  // Under the lock: takes the worker that went idle last off the idle stack, counted as woken;
  // null when none sleeps. The caller notifies it after releasing the lock, so the worker does
  // not wake into it.
  WakeSlot* claimSleeperLocked() {
    if (idle.empty() || stopping) return nullptr;
    WakeSlot* slot = idle.back();
    idle.pop_back();
    slot->claimed = true;
    ++woken;
    return slot;
  }

  void post(std::function<void()> work) {
    std::unique_lock lock(mutex);
    if (stopping) return;
    queue.push_back(std::move(work));
    if (returningClaimed < returning) {
      ++returningClaimed;
      return;
    }
    // A sleeper rather than the leader idle at the reactor: handing the work to the leader was
    // measured to cost the posting thread more preemptions than the sleeper's wake-up.
    if (WakeSlot* slot = claimSleeperLocked()) {
      lock.unlock();
      slot->wake.notify_one();
      return;
    }
    if (polling && !interrupting) {
      // Every worker is busy but the leader, which waits on the reactor: wake it there.
      interrupting = true;
      lock.unlock();
      asio::post(reactor, [] {});  // ends the leader's wait
    }
  }

  // Stops taking work; answers the work still queued, for the caller to drop outside the lock.
  std::deque<std::function<void()>> stop() {
    std::deque<std::function<void()>> dropped;
    {
      std::lock_guard lock(mutex);
      stopping = true;
      idle.clear();
      dropped.swap(queue);
    }
    for (std::size_t i = 0; i < threads.size(); ++i) slots[i].wake.notify_all();
    reactor.stop();
    return dropped;
  }

  void join() {
    for (auto& thread : threads) {
      if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
    }
  }

  ThreadPoolDispatcher* const owner;  // only as a mark of the threads' work once it has ended
  std::mutex mutex;
  const std::unique_ptr<WakeSlot[]> slots;  // one per worker, outliving every wake-up
  std::vector<WakeSlot*> idle;              // sleeping workers not yet claimed, the last idled on top
  std::deque<std::function<void()>> queue;
  std::size_t woken = 0;  // workers claimed off the idle stack that have not yet run
  std::size_t returning = 0;         // workers about to take the lock again after their work
  std::size_t returningClaimed = 0;  // of them, those counted on for work posted meanwhile
  bool stopping = false;
  std::thread::id leader;  // the worker that watches the reactor; none while it runs work
  bool polling = false;    // the leader waits on the reactor
  bool interrupting = false;
  std::atomic<bool> leaderPresent{false};  // with inFlight, read without the lock
  std::atomic<int> inFlight{0};
  asio::io_context reactor;  // several workers may be in it at once while the leader changes
  asio::executor_work_guard<asio::io_context::executor_type> keepWaiting{reactor.get_executor()};
  std::vector<std::thread> threads;
};

ThreadPoolDispatcher::ThreadPoolDispatcher(std::string name, std::size_t threads)
    : Dispatcher(std::move(name)), threads_(threads == 0 ? 1 : threads), workers_(std::make_shared<Workers>(this, threads_)) {
  workers_->threads.reserve(threads_);
  for (std::size_t i = 0; i < threads_; ++i) {
    workers_->threads.emplace_back([workers = workers_, i] { workers->run(workers->slots[i]); });
  }
}

ThreadPoolDispatcher::~ThreadPoolDispatcher() {
  const auto dropped = workers_->stop();
  if (workerOf == this) {
    // A thread cannot join itself. The workers hold what they share and end on their own; a
    // helper left to join them could still be waiting when the process exits.
    for (auto& thread : workers_->threads) thread.detach();
    return;
  }
  workers_->join();
}

void ThreadPoolDispatcher::post(std::function<void()> work) { workers_->post(std::move(work)); }

void ThreadPoolDispatcher::resume(std::coroutine_handle<> handle) {
  workers_->post([handle] { handle.resume(); });
}

asio::any_io_executor ThreadPoolDispatcher::ioExecutor() noexcept { return workers_->reactor.get_executor(); }

bool ThreadPoolDispatcher::leaveReactorForTask() noexcept {
  std::unique_lock lock(workers_->mutex);
  // While other operations are in flight the leader stays at the reactor and the task goes to a
  // worker: handing the reactor over would make every answer wait for a wake-up of the next.
  if (workers_->leader != std::this_thread::get_id() || workers_->inFlight.load() > 0) return false;
  // Nothing in flight, unless one began just now: then a sleeper leads in its place.
  auto* next = workers_->resignLocked();
  lock.unlock();
  if (next) next->wake.notify_one();
  return true;
}

void ThreadPoolDispatcher::operationsInFlight(int delta) noexcept {
  // Paired with resignLocked: either the leader leaving sees the new operation, or this sees no leader.
  if (workers_->inFlight.fetch_add(delta) + delta <= 0 || delta <= 0 || workers_->leaderPresent.load()) return;
  // The worker starting it watches when its work returns (or hands over before it blocks).
  if (owedWatch == workers_.get()) return;
  std::unique_lock lock(workers_->mutex);
  if (workers_->leader != std::thread::id()) return;
  if (auto* slot = workers_->claimSleeperLocked()) {
    lock.unlock();
    slot->wake.notify_one();
  }
}

}  // namespace corvanta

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

// Set while a pool worker runs work that started an operation of the pool's reactor: the worker
// watches the reactor itself once that work returns, instead of waking another to watch now.
thread_local bool leadWhenDone = false;
// Called when the running work is about to block with that lead still owed: another worker
// must watch meanwhile.
thread_local void (*handOverLead)(const ThreadPoolDispatcher*) = nullptr;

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
  if (std::exchange(leadWhenDone, false) && handOverLead) handOverLead(workerOf);
  held_ = std::exchange(heldWaiters, nullptr);
}

Dispatcher::BlockingScope::~BlockingScope() { heldWaiters = static_cast<HeldWaiters*>(held_); }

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

struct ThreadPoolDispatcher::Workers {
  explicit Workers(ThreadPoolDispatcher* dispatcher) : owner(dispatcher) {}

  void run() {
    workerOf = owner;
    handOverLead = [](const ThreadPoolDispatcher* pool) { pool->workers_->handOverLeadNow(); };
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(mutex);
    for (;;) {
      if (stopping) return;
      // The leader leaves queued work to the workers woken for it.
      if (!queue.empty() && (leader != self || woken < queue.size())) {
        std::function<void()> work = std::move(queue.front());
        queue.pop_front();
        const bool wakeLeader = leader == self && resignLocked();
        lock.unlock();
        if (wakeLeader) wake.notify_one();
        bool returning = false;
        runAsWorkOf(owner, work, [&] { returning = markReturning(); });
        work = nullptr;  // what it holds ends outside the lock
        lock.lock();
        if (returning) backLocked();
        takeOwedLeadLocked(self);
        continue;
      }
      if (leader == std::thread::id()) {
        leader = self;
        leaderPresent.store(true);
      }
      if (leader == self) {
        polling = true;
        lock.unlock();
        bool returning = false;
        runAsWorkOf(owner, [this] { reactor.run_one(); }, [&] { returning = markReturning(); });
        lock.lock();
        if (returning) backLocked();
        polling = false;
        takeOwedLeadLocked(self);
        continue;
      }
      ++sleepers;
      wake.wait(lock);
      --sleepers;
      if (woken > 0) --woken;
    }
  }

  // A worker whose work settled waiters of other dispatchers is about to take the lock again:
  // work posted meanwhile (often what those waiters hand back at once) waits for it rather than
  // waking a sleeper. True: the caller calls backLocked once it holds the lock.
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

  // Under the lock, after a piece of work returned: the lead it owes is taken now, unless another
  // worker already leads.
  void takeOwedLeadLocked(std::thread::id self) {
    if (!std::exchange(leadWhenDone, false) || leader != std::thread::id()) return;
    leader = self;
    leaderPresent.store(true);
  }

  // By a worker about to block while it owes the lead: a sleeping worker leads instead.
  void handOverLeadNow() {
    std::unique_lock lock(mutex);
    if (leader != std::thread::id() || !claimSleeperLocked()) return;
    lock.unlock();
    wake.notify_one();
  }

  // Under the lock, by the leader: the reactor is left to the next idle worker; true when one
  // asleep is to be woken for it (operations are in flight), which the caller does after the lock.
  bool resignLocked() {
    leader = std::thread::id();
    polling = false;
    leaderPresent.store(false);
    return inFlight.load() > 0 && claimSleeperLocked();
  }

  // Under the lock: counts a sleeping worker not yet woken as woken; false when there is none.
  // The caller notifies after releasing the lock, so the worker does not wake into it.
  bool claimSleeperLocked() {
    if (sleepers <= woken) return false;
    ++woken;
    return true;
  }

  void post(std::function<void()> work) {
    std::unique_lock lock(mutex);
    if (stopping) return;
    queue.push_back(std::move(work));
    if (returningClaimed < returning) {
      ++returningClaimed;
      return;
    }
    // The leader watching a reactor with nothing in flight is the worker that ran last: its
    // caches are warm, and waking it costs what waking a sleeper does.
    if (polling && !interrupting && inFlight.load() == 0) {
      interruptLeaderLocked(lock);
      return;
    }
    if (claimSleeperLocked()) {
      lock.unlock();
      wake.notify_one();
      return;
    }
    // Every worker is busy but the leader, which waits on the reactor: wake it there.
    if (polling && !interrupting) interruptLeaderLocked(lock);
  }

  // Under the lock, which it releases: the leader returns from the reactor to the queue.
  void interruptLeaderLocked(std::unique_lock<std::mutex>& lock) {
    interrupting = true;
    lock.unlock();
    asio::post(reactor, [this] {
      std::lock_guard relock(mutex);
      interrupting = false;
    });
  }

  void join() {
    for (auto& thread : threads) {
      if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
    }
  }

  ThreadPoolDispatcher* const owner;  // only as a mark of the threads' work once it has ended
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  std::size_t sleepers = 0;
  std::size_t woken = 0;  // of the sleepers, those woken that have not yet run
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
    : Dispatcher(std::move(name)), threads_(threads == 0 ? 1 : threads), workers_(std::make_shared<Workers>(this)) {
  workers_->threads.reserve(threads_);
  for (std::size_t i = 0; i < threads_; ++i) {
    workers_->threads.emplace_back([workers = workers_] { workers->run(); });
  }
}

ThreadPoolDispatcher::~ThreadPoolDispatcher() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(workers_->mutex);
    workers_->stopping = true;
    dropped.swap(workers_->queue);
  }
  workers_->wake.notify_all();
  workers_->reactor.stop();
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
  std::lock_guard lock(workers_->mutex);
  // While other operations are in flight the leader stays at the reactor and the task goes to a
  // worker: handing the reactor over would make every answer wait for a wake-up of the next.
  if (workers_->leader != std::this_thread::get_id() || workers_->inFlight.load() > 0) return false;
  (void)workers_->resignLocked();  // nothing in flight: nobody to wake
  return true;
}

void ThreadPoolDispatcher::operationsInFlight(int delta) noexcept {
  // Paired with resignLocked: either the leader leaving sees the new operation, or this sees no leader.
  if (workers_->inFlight.fetch_add(delta) + delta <= 0 || delta <= 0 || workers_->leaderPresent.load()) return;
  if (workerOf == this) {
    // One of this pool's workers started it; it watches the reactor as soon as its work returns
    // (the work is about to wait for the operation), so nobody is woken for it.
    leadWhenDone = true;
    return;
  }
  std::unique_lock lock(workers_->mutex);
  if (workers_->leader == std::thread::id() && workers_->claimSleeperLocked()) {
    lock.unlock();
    workers_->wake.notify_one();
  }
}

}  // namespace corvanta

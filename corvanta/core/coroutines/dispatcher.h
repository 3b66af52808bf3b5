#pragma once
// Dispatcher: where coroutines run. A coroutine resumes after every wait on its own dispatcher's
// threads, never inline on the thread that ended the wait. ThreadPoolDispatcher wraps an
// asio::thread_pool; the process-wide ones are in Dispatchers (dispatchers.h), and runBlocking
// makes a one-thread event loop of its own.
#include <coroutine>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <asio/any_io_executor.hpp>

namespace corvanta {

class Dispatcher {
 public:
  explicit Dispatcher(std::string name) : name_(std::move(name)) {}
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;
  virtual ~Dispatcher() = default;

  const std::string& name() const noexcept { return name_; }

  // Queues work to run later on one of this dispatcher's threads (never inline).
  virtual void post(std::function<void()> work) = 0;
  // Queues the resumption of a suspended coroutine on one of this dispatcher's threads.
  virtual void resume(std::coroutine_handle<> handle) = 0;

  // True when the calling thread is running this dispatcher's work right now.
  bool isCurrent() const noexcept { return current() == this; }
  // The dispatcher whose work the calling thread runs, or null on a foreign thread.
  static Dispatcher* current() noexcept;

  // The executor of the Asio reactor that this dispatcher's threads run, for I/O objects whose
  // handlers should run where the waiting coroutine runs; empty when there is none. Its handlers
  // run as this dispatcher's work.
  virtual asio::any_io_executor ioExecutor() noexcept { return {}; }
  // Whether an I/O object may stay registered with that reactor between operations: not with a
  // reactor made for one call, nor with a pool's, whose one waiting worker was measured to wake
  // more often with idle sockets registered.
  virtual bool keepsIdleRegistrations() const noexcept { return false; }
  // Called by a handler of that reactor before it resumes a task right where it runs; false: the
  // task is to be posted instead. A pool lets a task run so only when no other operation of its
  // reactor is in flight.
  virtual bool leaveReactorForTask() noexcept { return true; }
  // Tells the dispatcher that operations driven by its reactor began (`delta` > 0) or ended, so a
  // pool keeps one worker watching while any are in flight.
  virtual void operationsInFlight(int delta) noexcept { (void)delta; }

  // Posts the resumption of a waiter of `target`. Inside a pool worker's handler, a waiter of
  // another dispatcher is resumed when the handler returns, together with the others it settled:
  // a task that hands over a stream's last item and then ends wakes the collecting side once,
  // not once for the item and again for the end.
  static void resumeWaiter(const std::shared_ptr<Dispatcher>& target, std::coroutine_handle<> handle);
  // Posts now the waiters the running handler has held back so far; those it settles later are
  // held again. For work that goes on beside them (a producer moving to its next item).
  static void releaseHeldWaiters();
  // For a thread about to block (a nested event loop, or the host's own code that may wait for
  // anything): the waiters held back so far are posted now, since they may be what it waits
  // for, and none are held while it blocks; a pool worker that was to watch its pool's reactor
  // when its task returns has another worker watch it meanwhile.
  class BlockingScope {
   public:
    BlockingScope() noexcept;
    ~BlockingScope();
    BlockingScope(const BlockingScope&) = delete;
    BlockingScope& operator=(const BlockingScope&) = delete;

   private:
    void* held_;
    void* owedWatch_;
  };

  // Marks the calling thread as running this dispatcher's work for its lifetime; nests, so a
  // nested event loop on a pool thread is the current dispatcher while it runs.
  class RunningScope {
   public:
    explicit RunningScope(Dispatcher* dispatcher) noexcept;
    ~RunningScope();
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

   private:
    Dispatcher* previous_;
  };

 private:
  std::string name_;
};

// A dispatcher over a pool of worker threads, with a reactor of its own for the sockets of its
// tasks. One idle worker at a time (the leader) waits on that reactor, the others sleep.
// When the leader ends the one operation in flight, it runs the waiting task itself instead of
// waking another worker for it, and the next idle worker leads; while other operations are in
// flight it stays at the reactor and the tasks go to the queue. A worker never leads while it
// runs a task. Operations a task starts while nobody leads are watched by its worker once the
// task returns, without waking another; a task that blocks (BlockingScope: a nested event loop,
// the host's code) first hands the watch to a sleeping worker, so it never leaves sockets
// unwatched while it waits.
// Work goes to the sleeping worker that went idle last: its caches and processor are still
// warm, and workers that are not needed stay asleep. Work posted while a worker is on its way
// back from work that handed a waiter to another dispatcher (the hand-back's answer, usually)
// waits for that worker instead of waking one.
class ThreadPoolDispatcher final : public Dispatcher {
 public:
  ThreadPoolDispatcher(std::string name, std::size_t threads);
  // Stops taking work and joins the threads; work still queued is dropped. When the last owner
  // lets go on one of the pool's own threads, the threads are detached and end on their own.
  ~ThreadPoolDispatcher() override;

  void post(std::function<void()> work) override;
  void resume(std::coroutine_handle<> handle) override;
  asio::any_io_executor ioExecutor() noexcept override;
  bool leaveReactorForTask() noexcept override;
  void operationsInFlight(int delta) noexcept override;
  std::size_t threadCount() const noexcept { return threads_; }

 private:
  struct Workers;  // shared with the threads, which may outlive this object

  std::size_t threads_;
  std::shared_ptr<Workers> workers_;
};

}  // namespace corvanta

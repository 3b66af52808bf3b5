#pragma once
// Channel<T>: the buffer between a producing and a consuming coroutine (the flow operators'
// dispatcher switch, conflation and latest-wins stages use it). Hold it in a shared_ptr shared
// by both sides.
//
// - BufferOverflow::Suspend: up to `capacity` items wait; send suspends while the buffer is
//   full (back-pressure).
// - BufferOverflow::KeepLatest: send never waits; when the buffer is full the newest item
//   replaces the last waiting one, so a slow receiver gets the newest value.
//
// receive() hands out buffered items without suspending, also in a cancelled coroutine (items
// that entered the buffer are still delivered); it suspends, cancellably, only when the buffer
// is empty. After close() the receiver gets the items still buffered, then the end (nullopt), or
// the error given to close. A cancelled receiver looks at the buffer once more, also when its
// cancellation ended a wait just as a sender buffered an item, and only when it finds it empty
// ends with its cancellation, closed channel or not, so a cancelled collection never looks
// completed; and a cancelled sender's item never enters the buffer.
//
// A channel whose two sides run on different threads (a dispatcher switch) may poll before it
// suspends: once the producer has filled the buffer, the stream runs at full speed, and a side
// that would wait first watches the other, for 50 microseconds at most. The other side answers
// within a few hundred nanoseconds, where a suspension costs a thread wake-up each way, tens of
// microseconds on a busy machine. A watch that runs out turns polling off until the buffer fills
// again, so a slow producer costs one watch per burst, not one per item.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <exception>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/coroutines/job.h"
#include "corvanta/core/coroutines/suspend_cancellable.h"
#include "corvanta/core/coroutines/task.h"

namespace corvanta {

enum class BufferOverflow { Suspend, KeepLatest };

// Whether a side that would wait may first poll the other (see the file comment).
enum class ChannelSides { SameThread, OtherThreads };

namespace detail {
// Tells the CPU that this thread is in a polling loop (eases the core's sibling and the bus).
inline void pausePolling() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// The channel's lock, held for a handful of instructions: a contended locker retries for a moment,
// then lets a holder that shares its processor run, before it sleeps, where a plain mutex would put
// it to sleep at once and cost a wake-up to release.
class BriefLock {
 public:
  void lock() {
    for (int attempt = 0; attempt < 64; ++attempt) {
      if (mutex_.try_lock()) return;
      pausePolling();
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
      std::this_thread::yield();
      if (mutex_.try_lock()) return;
    }
    mutex_.lock();
  }
  bool try_lock() { return mutex_.try_lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};
}  // namespace detail

template <class T>
class Channel {
  class ReceiveAwaiter;

 public:
  explicit Channel(std::size_t capacity, BufferOverflow overflow = BufferOverflow::Suspend,
                   ChannelSides sides = ChannelSides::SameThread)
      : capacity_(capacity == 0 ? 1 : capacity), overflow_(overflow), mayPoll_(sides == ChannelSides::OtherThreads) {}
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Queues `value`; suspends while a Suspend buffer is full. Throws the close error (or a
  // CancellationException after a normal close) when the channel is closed, and the sender's
  // CancellationException when its job is cancelled.
  Task<void> send(T value) {
    co_await ensureActive();
    // A producer going on to its next item lets the receiver it woke for the last one run beside
    // it; what a handler holds back is only a last item, to go together with the end.
    Dispatcher::releaseHeldWaiters();
    if (trySendFast(value)) co_return;
    if (pollUntil([this] { return hasRoomHint(); }) && trySendFast(value)) co_return;
    // Named first: g++ 12 mishandles capturing lambdas inside a co_await expression.
    auto start = [this, &value](Completion<void> done) {
      std::unique_lock lock(mutex_);
      if (closed_) {
        lock.unlock();
        done.fail(closedError());
        return;
      }
      if (!hasRoomLocked()) {
        senders_.push_back(Sender{done, std::move(value)});
        return;
      }
      pushLocked(std::move(value), lock);
      done.resume();
    };
    co_await suspendCancellable<void>(std::move(start));
  }

  // `co_await channel.receive()`: the next item; nullopt after a normal close; rethrows the close
  // error. An awaiter rather than a task: a receive that finds an item costs no coroutine frame,
  // and a collection waiting for its first item holds no frame of its own for the wait.
  ReceiveAwaiter receive() { return ReceiveAwaiter(this); }

  // The oldest buffered item without waiting, or nullopt when none is buffered (closed or not).
  // Like receive, it hands out buffered items also in a cancelled coroutine.
  std::optional<T> tryReceive() {
    DeferredResume wake;  // after the lock below is released
    std::lock_guard lock(mutex_);
    return popLocked(wake);
  }

  // Ends the channel; only the first close counts. Waiting senders fail, waiting receivers get
  // the end (or `error`) once the buffer is drained.
  void close(std::exception_ptr error = nullptr) {
    std::list<Sender> senders;
    std::list<Completion<std::optional<T>>> receivers;
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      closed_ = true;
      closedHint_.store(true, std::memory_order_release);
      closeError_ = error;
      senders.swap(senders_);
      if (bufferedLocked() == 0) receivers.swap(receivers_);
    }
    for (auto& sender : senders) sender.done.fail(closedError());
    for (auto& receiver : receivers) {
      if (error) {
        receiver.fail(error);
      } else {
        receiver.resumeWith([] { return std::optional<T>(); });
      }
    }
  }

  bool isClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return bufferedLocked();
  }
  std::size_t capacity() const noexcept { return capacity_; }

 private:
  struct Sender {
    Completion<void> done;
    T value;
  };

  // Registers a receiver that found the buffer empty, or answers it at once.
  struct ReceiveStart {
    Channel* channel;
    void operator()(Completion<std::optional<T>> done) const {
      DeferredResume wake;
      std::unique_lock lock(channel->mutex_);
      if (auto item = channel->popLocked(wake)) {
        lock.unlock();
        done.resume(std::move(item));
        return;
      }
      if (channel->closed_) {
        lock.unlock();
        if (channel->closeError_) {
          done.fail(channel->closeError_);
        } else {
          done.resumeWith([] { return std::optional<T>(); });
        }
        return;
      }
      channel->receivers_.push_back(std::move(done));
    }
  };

  class ReceiveAwaiter {
   public:
    explicit ReceiveAwaiter(Channel* channel) : channel_(channel) {}

    bool await_ready() {
      // Likewise a receiver coming back for more lets the sender it let in run beside it.
      Dispatcher::releaseHeldWaiters();
      item_ = channel_->tryReceive();
      return item_.has_value();
    }

    template <ContextPromise P>
    bool await_suspend(std::coroutine_handle<P> handle) {
      const auto& job = handle.promise().context().job;
      if (job && job->isCancelled()) {
        // An item may have entered the buffer since await_ready looked: it is still handed out.
        item_ = channel_->tryReceive();
        if (!item_) cancelledJob_ = job;
        return false;
      }
      channel_->pollUntil([channel = channel_] { return channel->hasItemHint(); });
      if (takeWithoutWaiting()) return false;
      wait_.emplace(ReceiveStart{channel_}, true);
      // `this` may be gone once the wait has suspended: nothing after this call touches it.
      return wait_->await_suspend(handle);
    }

    std::optional<T> await_resume() {
      if (cancelledJob_) cancelledJob_->ensureActive();
      if (wait_) {
        try {
          return wait_->await_resume();
        } catch (const CancellationException&) {
          // The cancellation ended the wait, but a sender that found it ended already may have
          // buffered its item meanwhile: buffered items are handed out before the cancellation.
          if (auto item = channel_->tryReceive()) return item;
          throw;
        }
      }
      if (closeError_) std::rethrow_exception(closeError_);
      return std::move(item_);
    }

   private:
    // An item, or the end of a closed channel, without suspending.
    bool takeWithoutWaiting() {
      DeferredResume wake;
      std::lock_guard lock(channel_->mutex_);
      item_ = channel_->popLocked(wake);
      if (item_) return true;
      if (!channel_->closed_) return false;
      closeError_ = channel_->closeError_;
      return true;
    }

    Channel* channel_;
    std::optional<T> item_;
    std::exception_ptr closeError_;
    std::shared_ptr<Job> cancelledJob_;
    std::optional<detail::SuspendAwaiter<std::optional<T>, ReceiveStart>> wait_;
  };

  // How long a side watches the other before it suspends: long enough to cover a wake-up of the
  // other side there and back, which a side that was asleep needs before it answers.
  static constexpr std::chrono::microseconds kPollWindow{50};

  // Watches for `ready` while the stream runs at full speed; false when the watch ran out (which
  // turns watching off until the buffer fills again) or is not allowed. Now and then it yields its
  // processor, in case the other side waits to run on it.
  template <class Ready>
  bool pollUntil(Ready ready) {
    if (!mayPoll_ || !fullSpeed_.load(std::memory_order_relaxed)) return false;
    const auto deadline = std::chrono::steady_clock::now() + kPollWindow;
    for (unsigned spins = 1;; ++spins) {
      if (ready()) return true;
      detail::pausePolling();
      if (spins % 64 != 0) continue;
      std::this_thread::yield();
      if (std::chrono::steady_clock::now() >= deadline) {
        fullSpeed_.store(false, std::memory_order_relaxed);
        return false;
      }
    }
  }
  bool hasItemHint() const noexcept {
    return buffered_.load(std::memory_order_acquire) > 0 || closedHint_.load(std::memory_order_acquire);
  }
  bool hasRoomHint() const noexcept {
    return buffered_.load(std::memory_order_acquire) < capacity_ || closedHint_.load(std::memory_order_acquire);
  }

  std::exception_ptr closedError() const {
    return closeError_ ? closeError_ : makeCancellation("Channel was closed");
  }
  std::size_t bufferedLocked() const { return buffer_ ? buffer_->size() : 0; }
  bool hasRoomLocked() const {
    return overflow_ == BufferOverflow::KeepLatest || bufferedLocked() < capacity_;
  }
  void countLocked() { buffered_.store(bufferedLocked(), std::memory_order_release); }

  bool trySendFast(T& value) {
    std::unique_lock lock(mutex_);
    if (closed_) return false;
    if (!hasRoomLocked()) {
      // The producer outran the consumer: the stream runs at full speed.
      if (mayPoll_) fullSpeed_.store(true, std::memory_order_relaxed);
      return false;
    }
    pushLocked(std::move(value), lock);
    return true;
  }

  // Hands `value` to a waiting receiver, or buffers it (replacing the newest when KeepLatest
  // and full). Releases the lock; a receiver it answers is resumed after that.
  void pushLocked(T value, std::unique_lock<detail::BriefLock>& lock) {
    DeferredResume wake;
    while (!receivers_.empty()) {
      auto receiver = std::move(receivers_.front());
      receivers_.pop_front();
      if (receiver.resumeWith([&] { return std::optional<T>(std::move(value)); }, &wake)) {
        lock.unlock();
        return;
      }
    }
    if (buffer_ && buffer_->size() >= capacity_) {
      buffer_->back() = std::move(value);
    } else {
      if (!buffer_) buffer_.emplace();
      buffer_->push_back(std::move(value));
    }
    countLocked();
    lock.unlock();
  }

  // Takes the oldest buffered item and lets one waiting sender in behind it; that sender is
  // resumed by `wake`, once the lock is released.
  std::optional<T> popLocked(DeferredResume& wake) {
    if (bufferedLocked() == 0) return std::nullopt;
    std::optional<T> item(std::move(buffer_->front()));
    buffer_->pop_front();
    while (!senders_.empty()) {
      auto sender = std::move(senders_.front());
      senders_.pop_front();
      if (sender.done.isActive()) {
        T moved = std::move(sender.value);
        if (sender.done.resume(&wake)) {
          buffer_->push_back(std::move(moved));
          break;
        }
      }
    }
    countLocked();
    return item;
  }

  const std::size_t capacity_;
  const BufferOverflow overflow_;
  const bool mayPoll_;
  mutable detail::BriefLock mutex_;
  // Made with the first item: a channel that never carries one (a collection still waiting for
  // its answer) costs no buffer block.
  std::optional<std::deque<T>> buffer_;
  // Waiters are few and usually none; a list allocates nothing until one waits, where a deque
  // allocates its first block with the channel.
  std::list<Sender> senders_;
  std::list<Completion<std::optional<T>>> receivers_;
  bool closed_ = false;
  std::exception_ptr closeError_;
  // Read without the lock by a side that polls; written under it.
  std::atomic<std::size_t> buffered_{0};
  std::atomic<bool> closedHint_{false};
  std::atomic<bool> fullSpeed_{false};
};

}  // namespace corvanta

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
// the error given to close. A cancelled receiver that finds the buffer empty ends with its
// cancellation, closed channel or not, so a cancelled collection never looks completed; and a
// cancelled sender's item never enters the buffer.
#include <cstddef>
#include <deque>
#include <list>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "corvanta/core/coroutines/job.h"
#include "corvanta/core/coroutines/suspend_cancellable.h"
#include "corvanta/core/coroutines/task.h"

namespace corvanta {

enum class BufferOverflow { Suspend, KeepLatest };

template <class T>
class Channel {
 public:
  explicit Channel(std::size_t capacity, BufferOverflow overflow = BufferOverflow::Suspend)
      : capacity_(capacity == 0 ? 1 : capacity), overflow_(overflow) {}
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Queues `value`; suspends while a Suspend buffer is full. Throws the close error (or a
  // CancellationException after a normal close) when the channel is closed, and the sender's
  // CancellationException when its job is cancelled.
  Task<void> send(T value) {
    co_await ensureActive();
    if (trySendFast(value)) co_return;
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

  // The next item; nullopt after a normal close; rethrows the close error.
  Task<std::optional<T>> receive() {
    {
      std::unique_lock lock(mutex_);
      if (auto item = popLocked()) co_return item;
    }
    co_await ensureActive();
    {
      std::unique_lock lock(mutex_);
      if (auto item = popLocked()) co_return item;
      if (closed_) {
        if (closeError_) std::rethrow_exception(closeError_);
        co_return std::nullopt;
      }
    }
    auto start = [this](Completion<std::optional<T>> done) {
      std::unique_lock lock(mutex_);
      if (auto item = popLocked()) {
        lock.unlock();
        done.resume(std::move(item));
        return;
      }
      if (closed_) {
        lock.unlock();
        if (closeError_) {
          done.fail(closeError_);
        } else {
          done.resume(std::optional<T>());
        }
        return;
      }
      receivers_.push_back(done);
    };
    co_return co_await suspendCancellable<std::optional<T>>(std::move(start));
  }

  // The oldest buffered item without waiting, or nullopt when none is buffered (closed or not).
  // Like receive, it hands out buffered items also in a cancelled coroutine.
  std::optional<T> tryReceive() {
    std::lock_guard lock(mutex_);
    return popLocked();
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
      closeError_ = error;
      senders.swap(senders_);
      if (bufferedLocked() == 0) receivers.swap(receivers_);
    }
    for (auto& sender : senders) sender.done.fail(closedError());
    for (auto& receiver : receivers) {
      if (error) {
        receiver.fail(error);
      } else {
        receiver.resume(std::optional<T>());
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

  std::exception_ptr closedError() const {
    return closeError_ ? closeError_ : makeCancellation("Channel was closed");
  }
  std::size_t bufferedLocked() const { return buffer_ ? buffer_->size() : 0; }
  bool hasRoomLocked() const {
    return overflow_ == BufferOverflow::KeepLatest || bufferedLocked() < capacity_;
  }

  bool trySendFast(T& value) {
    std::unique_lock lock(mutex_);
    if (closed_ || !hasRoomLocked()) return false;
    pushLocked(std::move(value), lock);
    return true;
  }

  // Hands `value` to a waiting receiver, or buffers it (replacing the newest when KeepLatest
  // and full). Releases the lock.
  void pushLocked(T value, std::unique_lock<std::mutex>& lock) {
    while (!receivers_.empty()) {
      auto receiver = std::move(receivers_.front());
      receivers_.pop_front();
      if (receiver.resumeWith([&] { return std::optional<T>(std::move(value)); })) {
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
    lock.unlock();
  }

  // Takes the oldest buffered item and lets one waiting sender in behind it.
  std::optional<T> popLocked() {
    if (bufferedLocked() == 0) return std::nullopt;
    std::optional<T> item(std::move(buffer_->front()));
    buffer_->pop_front();
    while (!senders_.empty()) {
      auto sender = std::move(senders_.front());
      senders_.pop_front();
      if (sender.done.isActive()) {
        T moved = std::move(sender.value);
        if (sender.done.resume()) {
          buffer_->push_back(std::move(moved));
          break;
        }
      }
    }
    return item;
  }

  const std::size_t capacity_;
  const BufferOverflow overflow_;
  mutable std::mutex mutex_;
  // Made with the first item: a channel that never carries one (a collection still waiting for
  // its answer) costs no buffer block.
  std::optional<std::deque<T>> buffer_;
  // Waiters are few and usually none; a list allocates nothing until one waits, where a deque
  // allocates its first block with the channel.
  std::list<Sender> senders_;
  std::list<Completion<std::optional<T>>> receivers_;
  bool closed_ = false;
  std::exception_ptr closeError_;
};

}  // namespace corvanta

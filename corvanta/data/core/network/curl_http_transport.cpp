#include "corvanta/data/core/network/curl_http_transport.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include "corvanta/core/coroutines/suspend_cancellable.h"
#include "corvanta/data/core/network/curl_socket_loop.h"
#include "corvanta/data/core/network/curl_transfer.h"
#include "corvanta/data/core/network/origin_lines.h"

namespace corvanta {

using curl_transport::Clock;
using curl_transport::CurlSocketLoop;
using curl_transport::failWith;
using curl_transport::OriginLines;
using curl_transport::Resumptions;
using curl_transport::Transfer;
using curl_transport::TransferHandles;

// Brings the socket loop, the origins' lines and the transfers together under one lock (libcurl's
// multi handle is not thread-safe): takes in what callers hand over, drives libcurl wherever a
// socket or the timer fires, and settles the waiting tasks once the lock is released.
class CurlHttpTransport::Engine final : public std::enable_shared_from_this<CurlHttpTransport::Engine>,
                                        public CurlSocketLoop::Owner {
 public:
  static constexpr std::chrono::milliseconds kWaitingSweep{50};
  // Passes of one drive that run libcurl again for sockets found ready as their wait was armed;
  // the rest is left to the transport's own thread, so a busy peer cannot hold one caller.
  static constexpr int kReadyRounds = 16;

  explicit Engine(Limits limits)
      : limits_(limits), work_(asio::make_work_guard(own_)), loop_(own_, *this), lines_(limits.maxActiveTransfers) {
    thread_ = std::thread([this] { own_.run(); });
  }

  ~Engine() { stop(); }

  // Stops driving transfers (the rest fail as closed) and waits for the transport's own thread.
  // Safe to call more than once and from any thread; on that thread itself it does not wait.
  void stop() noexcept {
    {
      Resumptions batch;
      std::lock_guard lock(mutex_);
      if (!stopping_) {
        stopping_ = true;
        takeIn(batch);  // fails them as closed
        auto closed = [&batch](Transfer& transfer) {
          failWith(transfer, TransportException::Kind::Failure, "The HTTP transport was closed", batch);
        };
        for (auto& [id, transfer] : running_) {
          loop_.remove(transfer->easy);
          endInFlight(*transfer);
          closed(*transfer);
          handles_.recycle(*transfer, false);
          delete transfer;
        }
        running_.clear();
        lines_.clear(closed);
        loop_.stopWatching();
        sweep_.cancel();
      }
    }
    work_.reset();
    own_.stop();
    std::lock_guard join(joinMutex_);
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();  // the last owner let go inside one of our own handlers
      loop_.leaveAtExit();
      return;
    }
    thread_.join();
  }

  const Limits& limits() const noexcept { return limits_; }

  // The caller's thread: starts the transfer here and now when its origin has a free slot (else
  // it waits in that origin's line). When another thread is inside the engine, that one takes the
  // transfer in before it lets go, so callers never queue up behind each other on the lock. The
  // sockets are driven by the event loop of the waiting task's dispatcher when that has one, so
  // the answer resumes the task where it arrives; otherwise by the transport's own thread.
  // Cancelling the waiting task withdraws the transfer, so its slot and its connection are freed
  // at once.
  void submit(std::unique_ptr<Transfer> transfer) {
    const std::uint64_t id = nextId_.fetch_add(1, std::memory_order_relaxed) + 1;
    transfer->id = id;
    transfer->origin = curl_transport::originOf(transfer->request.url);
    if (const auto& dispatcher = transfer->done.dispatcher(); dispatcher && dispatcher->ioExecutor()) {
      transfer->reactor = dispatcher;
    }
    transfer->done.invokeOnCancellation([weak = weak_from_this(), id] {
      if (auto engine = weak.lock()) engine->withdraw(id);
    });
    {
      std::lock_guard lock(incomingMutex_);
      incoming_.push_back(std::move(transfer));
    }
    arrived_.fetch_add(1);
    takeInWhileFree();
  }

 private:
  std::weak_ptr<CurlSocketLoop::Owner> weakOwner() noexcept override {
    return weak_from_this();
  }

  // A socket's event loop: the socket is ready. Transfers that end here and belong to the call
  // that runs this loop now resume right here, after the lock is released; the others are
  // posted to their own dispatchers.
  void socketReady(const std::shared_ptr<CurlSocketLoop::Watch>& watch, int direction) override {
    Resumptions batch;
    {
      std::lock_guard lock(mutex_);
      const curl_socket_t fd = loop_.fired(watch, direction);
      if (stopping_ || fd == CURL_SOCKET_BAD) return;
      act(fd, direction == CURL_POLL_IN ? CURL_CSELECT_IN : CURL_CSELECT_OUT, batch);
      drive(batch);
    }
    takeInWhileFree();
    for (auto& resumption : batch) resumption.resumeHere();
  }

  // The transport's own thread.
  void timerFired() override {
    driveOnce([this](Resumptions& batch) {
      const bool due = loop_.deadlinePassed();
      if (stopping_) return;
      if (due) act(CURL_SOCKET_TIMEOUT, 0, batch);
      drive(batch);
      loop_.keepTimer();
    });
  }

  // Runs `work` under the lock, then takes in what arrived meanwhile; the answers it found are
  // posted when its batch ends, after the lock.
  template <class Work>
  void driveOnce(Work&& work) {
    {
      Resumptions batch;
      std::lock_guard lock(mutex_);
      work(batch);
    }
    takeInWhileFree();
  }

  // Under the lock: runs libcurl for a socket (or its timers), then settles what ended.
  void act(curl_socket_t fd, int events, Resumptions& batch) {
    loop_.act(fd, events);
    while (const auto ended = loop_.nextEnded()) finish(ended->easy, ended->code, batch);
  }

  // Under the lock, after every libcurl call: arrivals, due timers, freed slots and sockets to
  // arm, until nothing is left to do.
  void drive(Resumptions& batch) {
    for (int round = 0; round < kReadyRounds; ++round) {
      if (arrived_.load() > 0) {
        takeIn(batch);
        continue;
      }
      if (loop_.takeTimeoutDue()) {
        act(CURL_SOCKET_TIMEOUT, 0, batch);
        continue;
      }
      if (lines_.anyReady()) {
        lines_.fillFreeSlots([&](std::unique_ptr<Transfer> next) { return start(std::move(next), batch); });
        continue;
      }
      if (!loop_.anyToArm()) return;
      loop_.beginArming();
      while (const auto ready = loop_.armNext()) act(ready->fd, ready->events, batch);
    }
    if (arrived_.load() > 0 || loop_.timeoutDue() || lines_.anyReady() || loop_.anyToArm()) {
      asio::post(own_, [this] { resumeDriving(); });
    }
  }

  void resumeDriving() {
    driveOnce([this](Resumptions& batch) {
      if (!stopping_) drive(batch);
    });
  }

  // Any thread, not holding the lock: takes in transfers that arrived while another thread held
  // it and let go before it saw them. Answers found here are posted: this may be a request's own
  // start, and another task never runs inside it.
  void takeInWhileFree() {
    while (arrived_.load() > 0 && mutex_.try_lock()) {
      Resumptions batch;
      std::lock_guard lock(mutex_, std::adopt_lock);
      drive(batch);
    }
  }

  // Under the lock: the transfers handed in by callers join their lines.
  void takeIn(Resumptions& batch) {
    {
      std::lock_guard lock(incomingMutex_);
      arrivals_.swap(incoming_);
      arrived_.store(0);
    }
    for (auto& transfer : arrivals_) admit(std::move(transfer), batch);
    arrivals_.clear();
  }

  void admit(std::unique_ptr<Transfer> transfer, Resumptions& batch) {
    if (stopping_) {
      failWith(*transfer, TransportException::Kind::Failure, "The HTTP transport is closed", batch);
      return;
    }
    const bool handedOn =
        lines_.admit(std::move(transfer), [&](std::unique_ptr<Transfer> next) { return start(std::move(next), batch); });
    if (!handedOn) armSweep();
  }

  // Under the lock: sets the transfer up and hands it to libcurl; false when it ended instead
  // (cancelled or out of time while it waited).
  bool start(std::unique_ptr<Transfer> transfer, Resumptions& batch) {
    if (!transfer->done.isActive()) return false;  // cancelled before it was sent: nothing to do
    const auto timeout = transfer->timeLeft(batch);
    if (!timeout || !handles_.attach(*transfer, *timeout, batch)) return false;
    if (!loop_.add(transfer->easy)) {
      failWith(*transfer, TransportException::Kind::Failure, "The HTTP transport refused a request", batch);
      handles_.recycle(*transfer, true);
      return false;
    }
    if (transfer->reactor) transfer->reactor->operationsInFlight(1);
    const auto id = transfer->id;
    running_.emplace(id, transfer.release());
    return true;
  }

  // Under the lock: a running transfer left libcurl.
  static void endInFlight(const Transfer& transfer) noexcept {
    if (transfer.reactor) transfer.reactor->operationsInFlight(-1);
  }

  // Under the lock: the transfer libcurl ended leaves it and its line; its answer settles the
  // waiting task (the resumption joins the batch), and its handle is kept for a later one.
  void finish(CURL* easy, CURLcode code, Resumptions& batch) {
    Transfer* privateData = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&privateData));
    std::unique_ptr<Transfer> transfer(privateData);
    running_.erase(transfer->id);
    loop_.remove(easy);
    endInFlight(*transfer);
    lines_.release(transfer->origin);
    // The answer is read from the handle before the handle is kept.
    struct Recycle {
      TransferHandles& handles;
      Transfer& transfer;
      bool endedWell;
      ~Recycle() { handles.recycle(transfer, endedWell); }
    } recycle{handles_, *transfer, code == CURLE_OK};
    transfer->settle(code, batch);
  }

  // Any thread (the cancelling one): the transport's own thread takes the transfer out of libcurl
  // right away, which closes its connection (it is mid-exchange) and frees its slot; one still in
  // line is let go at the next sweep or start. A burst of cancels costs that thread one wake-up
  // and the cancelling thread no work under the lock.
  void withdraw(std::uint64_t id) {
    bool first = false;
    {
      std::lock_guard lock(incomingMutex_);
      first = withdrawn_.empty();
      withdrawn_.push_back(id);
    }
    if (first) {
      asio::post(own_, [this] {
        driveOnce([this](Resumptions& batch) { withdrawAll(batch); });
      });
    }
  }

  void withdrawAll(Resumptions& batch) {
    std::vector<std::uint64_t> ids;
    {
      std::lock_guard lock(incomingMutex_);
      ids.swap(withdrawn_);
    }
    if (stopping_) return;
    for (std::uint64_t id : ids) {
      auto found = running_.find(id);
      if (found == running_.end()) continue;
      std::unique_ptr<Transfer> transfer(found->second);
      running_.erase(found);
      loop_.remove(transfer->easy);
      endInFlight(*transfer);
      lines_.release(transfer->origin);
      handles_.recycle(*transfer, false);
    }
    drive(batch);
  }

  void armSweep() {
    if (sweepArmed_) return;
    sweepArmed_ = true;
    sweep_.expires_after(kWaitingSweep);
    sweep_.async_wait([this](const asio::error_code& error) {
      if (error.value() != asio::error::operation_aborted) sweepWaiting();
    });
  }

  // The transport's own thread: a transfer whose time-out passed while it waited in line fails
  // then, not when a slot frees; a cancelled one is let go.
  void sweepWaiting() {
    driveOnce([this](Resumptions& batch) {
      sweepArmed_ = false;
      if (stopping_) return;
      const auto now = Clock::now();
      const bool anyWaiting = lines_.sweep([&](Transfer& transfer) {
        if (!transfer.done.isActive()) return true;
        const auto timeout = transfer.request.timeout;
        if (timeout.count() > 0 && now - transfer.handedOn >= timeout) {
          failWith(transfer, TransportException::Kind::Timeout, "Timed out while waiting for a free transfer slot",
                   batch);
          return true;
        }
        return false;
      });
      if (anyWaiting) armSweep();
    });
  }

  Limits limits_;
  asio::io_context own_{1};  // the transport's own thread: libcurl's timer, the lines' sweep, sockets of other tasks
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::atomic<std::uint64_t> nextId_{0};
  std::mutex incomingMutex_;
  std::vector<std::unique_ptr<Transfer>> incoming_;  // handed in, not yet taken in; with incomingMutex_
  std::atomic<std::size_t> arrived_{0};              // incoming_ is not empty (at least)
  std::vector<std::uint64_t> withdrawn_;             // cancelled, to be taken out; with incomingMutex_
  std::mutex mutex_;                                 // everything below is under it
  bool stopping_ = false;
  CurlSocketLoop loop_;
  TransferHandles handles_{&CurlSocketLoop::closeSocket, &loop_};  // let go before the loop's libcurl
  OriginLines lines_;
  std::vector<std::unique_ptr<Transfer>> arrivals_;
  std::unordered_map<std::uint64_t, Transfer*> running_;  // by id
  asio::steady_timer sweep_{own_};
  bool sweepArmed_ = false;
  std::mutex joinMutex_;
  std::thread thread_;
};

CurlHttpTransport::CurlHttpTransport() : CurlHttpTransport(Limits{}) {}

CurlHttpTransport::CurlHttpTransport(Limits limits) : engine_(std::make_shared<Engine>(limits)) {}

CurlHttpTransport::~CurlHttpTransport() = default;

void CurlHttpTransport::shutdownAtExit() noexcept { engine_->stop(); }

Task<TransportResponse> CurlHttpTransport::send(TransportRequest request) {
  auto transfer = std::make_unique<Transfer>(std::move(request), engine_->limits());
  // Runs inside the suspension, while this frame and the transport are alive. Named first: g++ 12
  // mishandles capturing lambdas inside a co_await expression.
  auto start = [engine = engine_.get(), &transfer](Completion<TransportResponse> done) {
    transfer->done = std::move(done);
    engine->submit(std::move(transfer));
  };
  co_return co_await suspendCancellable<TransportResponse>(start);
}

}  // namespace corvanta

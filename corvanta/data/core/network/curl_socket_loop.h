#pragma once
// libcurl's sockets and timer, watched by Asio: what libcurl asks to hear about a socket (its
// socket and timer callbacks), the waits armed for it on an event loop's reactor and what the
// socket is found ready for. A socket of a transfer whose task's dispatcher has an event loop is
// watched by that loop, so the answer resumes the task where it arrives; other sockets and the
// timer by the transport's own thread. Not thread-safe: the engine calls it under its lock, and
// libcurl calls back into it only inside the engine's calls; a wait that fires tells the engine
// (its Owner), which takes the lock and comes back.
#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

namespace corvanta::curl_transport {

class CurlSocketLoop {
 public:
  struct Watch;

  // Told what fired. The handlers of the transport's own thread call it without owning it (it
  // outlives that thread); a handler of another loop holds it through weakOwner() while it runs.
  class Owner {
   public:
    // `watch`'s wait for `direction` (CURL_POLL_IN or CURL_POLL_OUT) ended.
    virtual void socketReady(const std::shared_ptr<Watch>& watch, int direction) = 0;
    // libcurl's timer fired.
    virtual void timerFired() = 0;
    virtual std::weak_ptr<Owner> weakOwner() noexcept = 0;

   protected:
    ~Owner() = default;
  };

  // Throws TransportException when libcurl cannot start.
  CurlSocketLoop(asio::io_context& own, Owner& owner);
  ~CurlSocketLoop();
  CurlSocketLoop(const CurlSocketLoop&) = delete;
  CurlSocketLoop& operator=(const CurlSocketLoop&) = delete;

  // For the handles: libcurl closes every socket through this, so the reactor lets go of it first.
  static int closeSocket(void* loop, curl_socket_t fd);

  bool add(CURL* easy) noexcept { return curl_multi_add_handle(multi_, easy) == CURLM_OK; }
  void remove(CURL* easy) noexcept { curl_multi_remove_handle(multi_, easy); }

  // Runs libcurl for a socket found ready for `events` (CURL_CSELECT bits), or for its timers
  // (CURL_SOCKET_TIMEOUT); the socket is armed again at the next arming.
  void act(curl_socket_t fd, int events);
  // A transfer that ended in the last calls, with libcurl's outcome.
  struct Ended {
    CURL* easy;
    CURLcode code;
  };
  std::optional<Ended> nextEnded() noexcept;

  // The wait that fired for `direction`, taken off its watch: the socket to run libcurl for, or
  // CURL_SOCKET_BAD when the watch is no longer the socket's.
  curl_socket_t fired(const std::shared_ptr<Watch>& watch, int direction) noexcept;

  // libcurl asked to run its timers now.
  bool takeTimeoutDue() noexcept { return std::exchange(timeoutDue_, false); }
  bool timeoutDue() const noexcept { return timeoutDue_; }
  // The timer fired on the transport's own thread: whether libcurl's deadline has passed.
  bool deadlinePassed() noexcept;
  // After the timer fired: waits again for libcurl's next deadline, if it has one.
  void keepTimer();

  // Sockets whose waits are to be armed (again).
  bool anyToArm() const noexcept { return !dirty_.empty(); }
  // Arms them, one by one: a socket found ready is answered (with its CURL_CSELECT events) for
  // the caller to act on before the next is armed; nullopt once all are armed.
  struct Ready {
    curl_socket_t fd;
    int events;
  };
  void beginArming() noexcept;
  std::optional<Ready> armNext();

  // Lets every socket and the timer go: the transport stopped.
  void stopWatching() noexcept;
  // The engine ends on its own thread at the process's exit: libcurl's multi handle is left as it
  // is (its clean-up would use the TLS library that is going away).
  void leaveAtExit() noexcept { leftAtExit_ = true; }

 private:
  static int onSocket(CURL* easy, curl_socket_t fd, int what, void* loop, void*);
  static int onTimer(CURLM*, long ms, void* loop);
  void watch(CURL* easy, curl_socket_t fd, int what) noexcept;
  void forget(curl_socket_t fd) noexcept;
  void markDirty(Watch& watch);
  int arm(const std::shared_ptr<Watch>& watch);
  void await(const std::shared_ptr<Watch>& watch, int direction);
  void setTimer(long ms);
  void armTimer();

  using Clock = std::chrono::steady_clock;

  asio::io_context& own_;
  Owner& owner_;
  CURLM* multi_ = nullptr;
  bool leftAtExit_ = false;
  std::unordered_map<curl_socket_t, std::shared_ptr<Watch>> watches_;
  std::vector<curl_socket_t> dirty_;
  std::vector<curl_socket_t> arming_;
  std::size_t armed_ = 0;  // of arming_
  bool timeoutDue_ = false;
  Clock::time_point deadline_ = Clock::time_point::max();  // libcurl's next timer
  Clock::time_point timerAt_;
  bool timerArmed_ = false;
  asio::steady_timer timer_;
};

}  // namespace corvanta::curl_transport

#include "corvanta/data/core/network/curl_socket_loop.h"

#include <poll.h>
#include <unistd.h>

#include <exception>
#include <mutex>
#include <utility>

#include <asio/posix/stream_descriptor.hpp>

#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/data/core/network/curl_transfer.h"

namespace corvanta::curl_transport {

namespace {

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A wait ended by cancellation. Only the value is compared: waits cancelled by the exit handler
// still complete on other threads while the process destroys its statics, error categories
// among them, and comparing codes would call into a destroyed category.
bool wasAborted(const asio::error_code& error) { return error.value() == asio::error::operation_aborted; }

// What of `directions` (CURL_POLL_IN and CURL_POLL_OUT bits) the socket is ready for now, as
// libcurl's CURL_CSELECT bits.
int readiness(curl_socket_t fd, int directions) {
  pollfd probe{fd, static_cast<short>(((directions & CURL_POLL_IN) ? POLLIN : 0) |
                                      ((directions & CURL_POLL_OUT) ? POLLOUT : 0)),
               0};
  if (::poll(&probe, 1, 0) <= 0) return 0;
  return ((probe.revents & (POLLIN | POLLHUP)) ? CURL_CSELECT_IN : 0) |
         ((probe.revents & POLLOUT) ? CURL_CSELECT_OUT : 0) | ((probe.revents & POLLERR) ? CURL_CSELECT_ERR : 0);
}

}  // namespace

// A socket libcurl asked us to watch, registered with one event loop's reactor.
struct CurlSocketLoop::Watch {
  Watch(curl_socket_t s, std::shared_ptr<Dispatcher> o, asio::any_io_executor e)
      : fd(s), owner(std::move(o)), executor(std::move(e)), descriptor(executor, s) {}
  // libcurl owns the socket: the reactor lets go of it without closing it.
  ~Watch() { (void)descriptor.release(); }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // The reactor lets go of the socket now, not when the last handler holding the watch ends, so
  // the same socket can be watched again at once.
  void unwatch() noexcept { (void)descriptor.release(); }

  curl_socket_t fd;
  std::shared_ptr<Dispatcher> owner;  // the dispatcher of the loop that runs its handlers (kept alive while watched)
  asio::any_io_executor executor;     // that loop's; the transport's own when there is no owner
  asio::posix::stream_descriptor descriptor;
  int wanted = 0;  // CURL_POLL_IN and CURL_POLL_OUT bits
  bool waitingIn = false;
  bool waitingOut = false;
  bool everOut = false;     // the reactor then reports the socket's every writability for good
  bool dirty = false;       // to be armed again before the engine's lock is released
  bool ranUnarmed = false;  // libcurl last ran for it because it was ready when about to be armed
};

CurlSocketLoop::CurlSocketLoop(asio::io_context& own, Owner& owner) : own_(own), owner_(owner), timer_(own) {
  initCurlOnce();
  multi_ = curl_multi_init();
  if (!multi_) throw TransportException(TransportException::Kind::Failure, "The HTTP transport could not start");
  // Kept-alive connections stay open for the next requests even after a burst has ended.
  curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, static_cast<long>(TransferHandles::kKept));
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, onSocket);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, onTimer);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

CurlSocketLoop::~CurlSocketLoop() {
  if (!leftAtExit_) curl_multi_cleanup(multi_);
}

int CurlSocketLoop::onSocket(CURL* easy, curl_socket_t fd, int what, void* loop, void*) {
  static_cast<CurlSocketLoop*>(loop)->watch(easy, fd, what);
  return 0;
}

int CurlSocketLoop::closeSocket(void* loop, curl_socket_t fd) {
  // A new socket given the same number is then never mistaken for this one.
  static_cast<CurlSocketLoop*>(loop)->forget(fd);
  return ::close(fd);
}

int CurlSocketLoop::onTimer(CURLM*, long ms, void* loop) {
  static_cast<CurlSocketLoop*>(loop)->setTimer(ms);
  return 0;
}

// Inside a libcurl call, or once the transport has stopped.
void CurlSocketLoop::forget(curl_socket_t fd) noexcept {
  if (auto found = watches_.find(fd); found != watches_.end()) {
    found->second->unwatch();
    watches_.erase(found);
  }
}

// Inside a libcurl call: what libcurl wants to hear about a socket.
void CurlSocketLoop::watch(CURL* easy, curl_socket_t fd, int what) noexcept {
  if (what == CURL_POLL_REMOVE) {
    // The socket stays registered with a lasting event loop while its connection waits in
    // libcurl's cache: the next transfer on it from the same loop then costs no registration (two
    // system calls and two allocations). It is let go when libcurl closes it (closeSocket). Not a
    // registration that once waited to write (a connection's first): Asio keeps asking for
    // writability then, and every later wait would wake its loop once for nothing.
    auto found = watches_.find(fd);
    if (found == watches_.end()) return;
    const auto& owner = found->second->owner;
    if (!found->second->everOut && owner && owner->keepsIdleRegistrations()) {
      found->second->wanted = 0;
    } else {
      forget(fd);
    }
    return;
  }
  Transfer* transfer = nullptr;
  curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
  std::shared_ptr<Dispatcher> owner = transfer ? transfer->reactor : nullptr;
  asio::any_io_executor executor = owner ? owner->ioExecutor() : asio::any_io_executor(own_.get_executor());
  auto& slot = watches_[fd];
  if (slot && slot->executor == executor) {
    // A later transfer on the same loop: the socket stays registered with that loop's reactor.
    slot->owner = std::move(owner);
  } else {
    // A connection taken over by a task of another loop moves there.
    if (slot) slot->unwatch();
    slot.reset();
    try {
      slot = std::make_shared<Watch>(fd, owner, std::move(executor));
    } catch (const std::exception&) {
      try {
        slot = std::make_shared<Watch>(fd, nullptr, own_.get_executor());
      } catch (const std::exception&) {
        // The system cannot watch one more socket: its transfer ends at its time-out.
        watches_.erase(fd);
        return;
      }
    }
  }
  slot->wanted = what & (CURL_POLL_IN | CURL_POLL_OUT);
  markDirty(*slot);
}

void CurlSocketLoop::markDirty(Watch& watch) {
  if (watch.dirty) return;
  watch.dirty = true;
  dirty_.push_back(watch.fd);
}

void CurlSocketLoop::act(curl_socket_t fd, int events) {
  int running = 0;
  curl_multi_socket_action(multi_, fd, events, &running);
  if (fd != CURL_SOCKET_TIMEOUT) {
    if (auto found = watches_.find(fd); found != watches_.end()) markDirty(*found->second);
  }
}

std::optional<CurlSocketLoop::Ended> CurlSocketLoop::nextEnded() noexcept {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg == CURLMSG_DONE) return Ended{message->easy_handle, message->data.result};
  }
  return std::nullopt;
}

curl_socket_t CurlSocketLoop::fired(const std::shared_ptr<Watch>& watch, int direction) noexcept {
  (direction == CURL_POLL_IN ? watch->waitingIn : watch->waitingOut) = false;
  auto found = watches_.find(watch->fd);
  return found == watches_.end() || found->second != watch ? CURL_SOCKET_BAD : watch->fd;
}

void CurlSocketLoop::beginArming() noexcept {
  std::swap(dirty_, arming_);
  armed_ = 0;
}

std::optional<CurlSocketLoop::Ready> CurlSocketLoop::armNext() {
  while (armed_ < arming_.size()) {
    const curl_socket_t fd = arming_[armed_++];
    auto found = watches_.find(fd);
    if (found == watches_.end() || !found->second->dirty) continue;
    auto watch = found->second;
    if (const int events = arm(watch)) return Ready{fd, events};
  }
  arming_.clear();
  armed_ = 0;
  return std::nullopt;
}

// Arms the waits the socket lacks, unless it is ready already: then libcurl runs for it right
// away, and no wait is armed that the reactor would report at once (waking its loop to find the
// engine busy with this very socket). A socket run so once is armed next time whatever its state,
// so one that stays ready without libcurl taking it cannot spin here. Arming asks the kernel about
// the socket anew (Asio modifies its epoll registration for every wait, and the kernel then
// reports a socket that is ready already), so readiness that came after the look is not lost.
int CurlSocketLoop::arm(const std::shared_ptr<Watch>& watch) {
  watch->dirty = false;
  int lacking = 0;
  if ((watch->wanted & CURL_POLL_IN) && !watch->waitingIn) lacking |= CURL_POLL_IN;
  if ((watch->wanted & CURL_POLL_OUT) && !watch->waitingOut) lacking |= CURL_POLL_OUT;
  if (!lacking) return 0;
  if (!std::exchange(watch->ranUnarmed, false)) {
    if (const int ready = readiness(watch->fd, lacking)) {
      watch->ranUnarmed = true;
      return ready;
    }
  }
  if (lacking & CURL_POLL_IN) {
    await(watch, CURL_POLL_IN);
    watch->waitingIn = true;
  }
  if (lacking & CURL_POLL_OUT) {
    await(watch, CURL_POLL_OUT);
    watch->waitingOut = watch->everOut = true;
  }
  return 0;
}

void CurlSocketLoop::await(const std::shared_ptr<Watch>& watch, int direction) {
  const auto wait = direction == CURL_POLL_IN ? asio::posix::stream_descriptor::wait_read
                                              : asio::posix::stream_descriptor::wait_write;
  std::weak_ptr<Watch> weakWatch = watch;
  if (!watch->owner) {
    watch->descriptor.async_wait(wait, [owner = &owner_, weakWatch = std::move(weakWatch), direction](
                                           const asio::error_code& error) {
      if (wasAborted(error)) return;
      if (auto watched = weakWatch.lock()) owner->socketReady(watched, direction);
    });
    return;
  }
  watch->descriptor.async_wait(wait, [weak = owner_.weakOwner(), weakWatch = std::move(weakWatch),
                                      direction](const asio::error_code& error) {
    if (wasAborted(error)) return;
    auto owner = weak.lock();
    auto watched = weakWatch.lock();
    if (owner && watched) owner->socketReady(watched, direction);
  });
}

// Inside a libcurl call: libcurl's timer. A zero wait is run by the engine's drive that follows
// every libcurl call; a later one by the transport's own thread. The timer is moved only when the
// new time is earlier: firing early costs one look, re-arming costs a wake-up of that thread.
void CurlSocketLoop::setTimer(long ms) {
  if (ms < 0) {
    deadline_ = Clock::time_point::max();
  } else if (ms == 0) {
    timeoutDue_ = true;
  } else {
    deadline_ = Clock::now() + std::chrono::milliseconds(ms);
    if (!timerArmed_ || deadline_ < timerAt_) armTimer();
  }
}

void CurlSocketLoop::armTimer() {
  timerArmed_ = true;
  timerAt_ = deadline_;
  timer_.expires_at(timerAt_);
  timer_.async_wait([owner = &owner_](const asio::error_code& error) {
    if (!wasAborted(error)) owner->timerFired();
  });
}

bool CurlSocketLoop::deadlinePassed() noexcept {
  timerArmed_ = false;
  if (Clock::now() < deadline_) return false;
  deadline_ = Clock::time_point::max();
  return true;
}

void CurlSocketLoop::keepTimer() {
  if (!timerArmed_ && deadline_ != Clock::time_point::max()) armTimer();
}

void CurlSocketLoop::stopWatching() noexcept {
  for (auto& [fd, watch] : watches_) watch->unwatch();
  watches_.clear();
  timer_.cancel();
}

}  // namespace corvanta::curl_transport

#include "corvanta/data/core/network/curl_http_transport.h"

#include <curl/curl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>

#include "corvanta/core/coroutines/suspend_cancellable.h"
#include "corvanta/core/text/text.h"

namespace corvanta {

namespace {

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::exception_ptr transportError(TransportException::Kind kind, std::string message) {
  return std::make_exception_ptr(TransportException(kind, std::move(message)));
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// The characters of a header name (an RFC 9110 token).
constexpr std::array<bool, 256> kTokenChars = text::alphanumericTableWith("!#$%&'*+-.^_`|~");

// A name or value that could end the header line early would let text of the caller's choosing
// become headers or a request of its own.
void checkHeader(const HttpHeader& header) {
  bool nameOk = !header.name.empty();
  for (const char c : header.name) nameOk &= kTokenChars[static_cast<unsigned char>(c)];
  if (!nameOk) {
    throw TransportException(TransportException::Kind::Failure, "Invalid HTTP header name \"" + header.name + "\"");
  }
  bool breaks = false;  // no early exit: the loop runs over whole vectors
  for (const char c : header.value) breaks |= (c == '\r') | (c == '\n') | (c == '\0');
  if (breaks) {
    throw TransportException(TransportException::Kind::Failure,
                             "The value of HTTP header \"" + header.name + "\" holds a line break");
  }
}

// The request's headers as libcurl's list, checked as they are written: the list's nodes and the
// lines they point at share one allocation, which libcurl only reads.
class HeaderList {
 public:
  explicit HeaderList(const std::vector<HttpHeader>& headers) {
    constexpr std::string_view kNoExpect = "Expect:";  // no "100-continue" round trip before larger bodies
    const std::size_t count = headers.size() + 1;
    std::size_t bytes = kNoExpect.size() + 1;
    for (const auto& header : headers) {
      checkHeader(header);
      bytes += header.name.size() + header.value.size() + 3;
    }
    nodes_ = std::make_unique_for_overwrite<curl_slist[]>(count + (bytes + sizeof(curl_slist) - 1) / sizeof(curl_slist));
    char* line = reinterpret_cast<char*>(nodes_.get() + count);
    auto append = [&line](std::string_view text) {
      std::memcpy(line, text.data(), text.size());
      line += text.size();
    };
    for (std::size_t i = 0; i < count; ++i) {
      nodes_[i].data = line;
      nodes_[i].next = i + 1 < count ? &nodes_[i + 1] : nullptr;
      if (i + 1 == count) {
        append(kNoExpect);
      } else if (const auto& header = headers[i]; header.value.empty()) {
        // "Name;" is libcurl's form for a header with an empty value.
        append(header.name);
        append(";");
      } else {
        append(header.name);
        append(": ");
        append(header.value);
      }
      *line++ = '\0';
    }
  }

  curl_slist* get() const noexcept { return nodes_.get(); }

 private:
  std::unique_ptr<curl_slist[]> nodes_;  // the nodes, then the lines
};

// One request on its way: owned by the engine (under its lock) from submission to its end. Built
// on the caller's thread, before the engine's lock is taken.
struct Transfer {
  Transfer(TransportRequest&& r, CurlHttpTransport::Limits l)
      : request(std::move(r)), headerList(request.headers), limits(l), handedOn(std::chrono::steady_clock::now()) {}
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  TransportRequest request;
  HeaderList headerList;
  Completion<TransportResponse> done{nullptr};  // set as the caller's task suspends
  CurlHttpTransport::Limits limits;
  std::shared_ptr<Dispatcher> reactor;  // whose event loop drives its sockets; null: the transport's own
  std::uint64_t id = 0;
  std::string origin;
  std::chrono::steady_clock::time_point handedOn;  // the time-out counts from here, waiting included
  CURL* easy = nullptr;
  TransportResponse response;
  std::size_t headerBytes = 0;
  bool headComplete = false;
  bool sawStatusLine = false;
  std::string limitError;  // set when a bound cut the answer short
  int socketError = 0;     // EMFILE or ENFILE: a connection's socket could not be opened for want of descriptors
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

// libcurl opens each connection's socket here: its own failure reads "Couldn't connect to server"
// whatever the cause, and running out of descriptors should be named as such.
curl_socket_t onOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
  const curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd == CURL_SOCKET_BAD && (errno == EMFILE || errno == ENFILE) && user) {
    static_cast<Transfer*>(user)->socketError = errno;
  }
  return fd;
}

std::string_view descriptorsNote(int socketError) {
  return socketError == ENFILE ? ": too many open files in the system (no file descriptor is left system-wide)"
                               : ": too many open files (the process has no file descriptor left)";
}

size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t length = size * count;
  transfer->headerBytes += length;
  if (transfer->headerBytes > transfer->limits.maxHeaderBytes) {
    transfer->limitError = "The answer's headers exceed " + std::to_string(transfer->limits.maxHeaderBytes) + " bytes";
    return 0;
  }
  std::string_view line(data, length);
  auto& headers = transfer->response.headers;
  if (trimBlanks(line).empty()) {
    transfer->headComplete = true;
    return length;
  }
  if (line.starts_with("HTTP/")) {
    transfer->headComplete = false;
    transfer->sawStatusLine = true;
    headers.clear();  // a new head: an interim 1xx answer's headers are not the answer's
  } else if ((line.front() == ' ' || line.front() == '\t') && !headers.empty()) {
    auto folded = trimBlanks(line);
    if (!folded.empty()) (headers.back().value += ' ') += folded;
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    headers.push_back({std::string(trimBlanks(line.substr(0, colon))), std::string(trimBlanks(line.substr(colon + 1)))});
  }
  return length;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t length = size * count;
  auto& body = transfer->response.body;
  if (body.size() + length > transfer->limits.maxBodyBytes) {
    transfer->limitError = "The answer's body exceeds " + std::to_string(transfer->limits.maxBodyBytes) + " bytes";
    return 0;
  }
  body.append(data, length);
  return length;
}

// "scheme://host:port" as written in the URL, lower-cased: the line a transfer waits in.
std::string originOf(std::string_view url) {
  const auto schemeEnd = url.find("://");
  const auto start = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
  const auto end = url.find_first_of("/?#", start);
  std::string origin(url.substr(0, end == std::string_view::npos ? url.size() : end));
  for (char& c : origin) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return origin;
}

// A wait ended by cancellation. Only the value is compared: waits cancelled by the exit handler
// still complete on other threads while the process destroys its statics, error categories
// among them, and comparing codes would call into a destroyed category.
bool wasAborted(const asio::error_code& error) { return error.value() == asio::error::operation_aborted; }

// Only GET and HEAD may be sent twice (RFC 9110 section 9.2.2).
bool isIdempotentRead(const std::string& method) { return method == "GET" || method == "HEAD"; }

}  // namespace

class CurlHttpTransport::Engine : public std::enable_shared_from_this<CurlHttpTransport::Engine> {
 public:
  static constexpr long kKeptConnections = 256;
  static constexpr std::size_t kKeptLines = 64;
  static constexpr std::chrono::milliseconds kWaitingSweep{50};
  // Passes of one drive that run libcurl again for sockets found ready as their wait was armed;
  // the rest is left to the transport's own thread, so a busy peer cannot hold one caller.
  static constexpr int kReadyRounds = 16;

  explicit Engine(Limits limits) : limits_(limits), work_(asio::make_work_guard(own_)) {
    initCurlOnce();
    multi_ = curl_multi_init();
    if (!multi_) throw TransportException(TransportException::Kind::Failure, "The HTTP transport could not start");
    // Kept-alive connections stay open for the next requests even after a burst has ended.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kKeptConnections);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, onSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, onTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    thread_ = std::thread([this] { own_.run(); });
  }

  ~Engine() {
    stop();
    for (CURL* easy : idle_) curl_easy_cleanup(easy);
    idle_.clear();
    if (!detached_) curl_multi_cleanup(multi_);
  }

  // Stops driving transfers (the rest fail as closed) and waits for the transport's own thread.
  // Safe to call more than once and from any thread; on that thread itself it does not wait.
  void stop() noexcept {
    {
      Batch batch;
      std::lock_guard lock(mutex_);
      if (!stopping_) {
        stopping_ = true;
        takeIn(batch);  // fails them as closed
        auto closed = [] { return transportError(TransportException::Kind::Failure, "The HTTP transport was closed"); };
        for (auto& [id, transfer] : running_) {
          curl_multi_remove_handle(multi_, transfer->easy);
          endInFlight(*transfer);
          transfer->done.fail(closed(), &batch.emplace_back());
          recycle(*transfer, false);
          delete transfer;
        }
        running_.clear();
        for (auto& [origin, line] : lines_) {
          for (auto& transfer : line.waiting) transfer->done.fail(closed(), &batch.emplace_back());
        }
        lines_.clear();
        for (auto& [fd, watch] : watches_) unwatch(*watch);
        watches_.clear();
        timer_.cancel();
        sweep_.cancel();
      }
    }
    work_.reset();
    own_.stop();
    std::lock_guard join(joinMutex_);
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();  // the last owner let go inside one of our own handlers
      detached_ = true;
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
    transfer->origin = originOf(transfer->request.url);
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
  // Resumptions found while the lock is held, run (or posted) once it is released.
  using Batch = std::vector<DeferredResume>;

  // Transfers of one origin: at most maxActiveTransfers run, the rest wait in line. A peer that
  // hangs fills only its own line; other services are never queued behind it.
  struct Line {
    std::deque<std::unique_ptr<Transfer>> waiting;
    std::size_t running = 0;
  };

  // A socket libcurl asked us to watch, registered with one event loop's reactor.
  struct Watch {
    Watch(curl_socket_t s, std::shared_ptr<Dispatcher> o, asio::any_io_executor e)
        : fd(s), owner(std::move(o)), executor(std::move(e)), descriptor(executor, s) {}
    // libcurl owns the socket: the reactor lets go of it without closing it.
    ~Watch() { (void)descriptor.release(); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    curl_socket_t fd;
    std::shared_ptr<Dispatcher> owner;  // the dispatcher of the loop that runs its handlers (kept alive while watched)
    asio::any_io_executor executor;     // that loop's; the transport's own when there is no owner
    asio::posix::stream_descriptor descriptor;
    int wanted = 0;  // CURL_POLL_IN and CURL_POLL_OUT bits
    bool waitingIn = false;
    bool waitingOut = false;
    bool everOut = false;  // the reactor then reports the socket's every writability for good
    bool dirty = false;  // to be armed again before the lock is released
    bool ranUnarmed = false;  // libcurl last ran for it because it was ready when about to be armed
  };

  static int onSocket(CURL* easy, curl_socket_t fd, int what, void* user, void*) {
    static_cast<Engine*>(user)->watch(easy, fd, what);
    return 0;
  }

  // libcurl closes every socket it opened here: the reactor lets go of it first, so that a new
  // socket given the same number is never mistaken for it.
  static int onCloseSocket(void* user, curl_socket_t fd) {
    static_cast<Engine*>(user)->forget(fd);
    return ::close(fd);
  }

  // Under the lock (inside a libcurl call), or once the engine has stopped.
  void forget(curl_socket_t fd) noexcept {
    if (auto found = watches_.find(fd); found != watches_.end()) {
      unwatch(*found->second);
      watches_.erase(found);
    }
  }

  static int onTimer(CURLM*, long ms, void* user) {
    static_cast<Engine*>(user)->setTimer(ms);
    return 0;
  }

  // Under the lock (inside a libcurl call): what libcurl wants to hear about a socket.
  void watch(CURL* easy, curl_socket_t fd, int what) noexcept {
    if (what == CURL_POLL_REMOVE) {
      // The socket stays registered with a lasting event loop while its connection waits in
      // libcurl's cache: the next transfer on it from the same loop then costs no registration
      // (two system calls and two allocations). It is let go when libcurl closes it
      // (onCloseSocket). Not a registration that once waited to write (a connection's first):
      // Asio keeps asking for writability then, and every later wait would wake its loop once
      // for nothing.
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
      if (slot) unwatch(*slot);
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

  // Under the lock: the reactor lets go of the socket now, not when the last handler holding
  // the watch ends, so the same socket can be watched again at once.
  static void unwatch(Watch& watch) noexcept { (void)watch.descriptor.release(); }

  void markDirty(Watch& watch) {
    if (watch.dirty) return;
    watch.dirty = true;
    dirty_.push_back(watch.fd);
  }

  // Under the lock: arms the waits the socket lacks, unless it is ready already: then libcurl
  // runs for it right away, and no wait is armed that the reactor would report at once (waking
  // its loop to find the engine busy with this very socket). A socket run so once is armed the
  // usual way next time, so one that stays ready without libcurl taking it cannot spin here.
  // Arming asks the kernel about the socket's state anew, so readiness that comes between the
  // look and the wait is still reported.
  int arm(const std::shared_ptr<Watch>& watch) {
    watch->dirty = false;
    int lacking = 0;
    if ((watch->wanted & CURL_POLL_IN) && !watch->waitingIn) lacking |= CURL_POLL_IN;
    if ((watch->wanted & CURL_POLL_OUT) && !watch->waitingOut) lacking |= CURL_POLL_OUT;
    if (!lacking) return 0;
    if (!watch->ranUnarmed) {
      if (const int ready = readiness(watch->fd, lacking)) {
        watch->ranUnarmed = true;
        return ready;
      }
    }
    watch->ranUnarmed = false;
    if (lacking & CURL_POLL_IN) {
      await(watch, CURL_POLL_IN);
      watch->waitingIn = true;
    }
    if (lacking & CURL_POLL_OUT) {
      await(watch, CURL_POLL_OUT);
      watch->waitingOut = watch->everOut = true;
    }
    return readiness(watch->fd, lacking);
  }

  // What of `directions` (CURL_POLL_IN and CURL_POLL_OUT bits) the socket is ready for now, as
  // libcurl's CURL_CSELECT bits.
  static int readiness(curl_socket_t fd, int directions) {
    pollfd probe{fd, static_cast<short>(((directions & CURL_POLL_IN) ? POLLIN : 0) |
                                        ((directions & CURL_POLL_OUT) ? POLLOUT : 0)),
                 0};
    if (::poll(&probe, 1, 0) <= 0) return 0;
    return ((probe.revents & (POLLIN | POLLHUP)) ? CURL_CSELECT_IN : 0) |
           ((probe.revents & POLLOUT) ? CURL_CSELECT_OUT : 0) | ((probe.revents & POLLERR) ? CURL_CSELECT_ERR : 0);
  }

  // The handlers of the transport's own thread use the engine without owning it: the engine ends
  // only after that thread stopped, so it never ends on that thread, under its own io_context. A
  // handler of another loop keeps the engine alive while it runs.
  void await(const std::shared_ptr<Watch>& watch, int direction) {
    const auto wait = direction == CURL_POLL_IN ? asio::posix::stream_descriptor::wait_read
                                                : asio::posix::stream_descriptor::wait_write;
    std::weak_ptr<Watch> weakWatch = watch;
    if (!watch->owner) {
      watch->descriptor.async_wait(wait, [this, weakWatch = std::move(weakWatch), direction](const asio::error_code& error) {
        if (wasAborted(error)) return;
        if (auto watched = weakWatch.lock()) onReady(watched, direction);
      });
      return;
    }
    watch->descriptor.async_wait(
        wait, [weak = weak_from_this(), weakWatch = std::move(weakWatch), direction](const asio::error_code& error) {
          if (wasAborted(error)) return;
          auto engine = weak.lock();
          auto watched = weakWatch.lock();
          if (engine && watched) engine->onReady(watched, direction);
        });
  }

  // A socket's event loop: the socket is ready. Transfers that end here and belong to the call
  // that runs this loop now resume right here, after the lock is released; the others are
  // posted to their own dispatchers.
  void onReady(const std::shared_ptr<Watch>& watch, int direction) {
    Batch batch;
    {
      std::lock_guard lock(mutex_);
      (direction == CURL_POLL_IN ? watch->waitingIn : watch->waitingOut) = false;
      auto found = watches_.find(watch->fd);
      if (stopping_ || found == watches_.end() || found->second != watch) return;
      act(watch->fd, direction == CURL_POLL_IN ? CURL_CSELECT_IN : CURL_CSELECT_OUT, batch);
      drive(batch);
    }
    takeInWhileFree();
    for (auto& resumption : batch) resumption.resumeHere();
  }

  // Under the lock: libcurl's timer. A zero wait is run by the drive that follows every libcurl
  // call; a later one by the transport's own thread. The timer is moved only when the new time
  // is earlier: firing early costs one look, re-arming costs a wake-up of that thread.
  void setTimer(long ms) {
    if (ms < 0) {
      deadline_ = Clock::time_point::max();
    } else if (ms == 0) {
      timeoutDue_ = true;
    } else {
      deadline_ = Clock::now() + std::chrono::milliseconds(ms);
      if (!timerArmed_ || deadline_ < timerAt_) armTimer();
    }
  }

  void armTimer() {
    timerArmed_ = true;
    timerAt_ = deadline_;
    timer_.expires_at(timerAt_);
    timer_.async_wait([this](const asio::error_code& error) {
      if (!wasAborted(error)) onTimerFired();
    });
  }

  // The transport's own thread.
  void onTimerFired() {
    driveOnce([this](Batch& batch) {
      timerArmed_ = false;
      if (stopping_) return;
      if (Clock::now() >= deadline_) {
        deadline_ = Clock::time_point::max();
        act(CURL_SOCKET_TIMEOUT, 0, batch);
      }
      drive(batch);
      if (!timerArmed_ && deadline_ != Clock::time_point::max()) armTimer();
    });
  }

  // Runs `work` under the lock, then takes in what arrived meanwhile; the answers it found are
  // posted when its batch ends, after the lock.
  template <class Work>
  void driveOnce(Work&& work) {
    {
      Batch batch;
      std::lock_guard lock(mutex_);
      work(batch);
    }
    takeInWhileFree();
  }

  // Under the lock: runs libcurl for a socket (or its timers), then takes in what ended.
  void act(curl_socket_t fd, int events, Batch& batch) {
    int running = 0;
    curl_multi_socket_action(multi_, fd, events, &running);
    if (fd != CURL_SOCKET_TIMEOUT) {
      if (auto found = watches_.find(fd); found != watches_.end()) markDirty(*found->second);
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result, batch);
    }
  }

  // Under the lock, after every libcurl call: due timers, freed slots and sockets to re-arm,
  // until nothing is left to do.
  void drive(Batch& batch) {
    for (int round = 0; round < kReadyRounds; ++round) {
      if (arrived_.load() > 0) {
        takeIn(batch);
        continue;
      }
      if (timeoutDue_) {
        timeoutDue_ = false;
        act(CURL_SOCKET_TIMEOUT, 0, batch);
        continue;
      }
      if (!ready_.empty()) {
        fillFreeSlots(batch);
        continue;
      }
      if (dirty_.empty()) return;
      std::swap(dirty_, arming_);
      for (curl_socket_t fd : arming_) {
        auto found = watches_.find(fd);
        if (found == watches_.end() || !found->second->dirty) continue;
        auto watch = found->second;
        if (const int events = arm(watch)) act(fd, events, batch);
      }
      arming_.clear();
    }
    if (arrived_.load() > 0 || timeoutDue_ || !ready_.empty() || !dirty_.empty()) {
      asio::post(own_, [this] { resumeDriving(); });
    }
  }

  void resumeDriving() {
    driveOnce([this](Batch& batch) {
      if (!stopping_) drive(batch);
    });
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
        driveOnce([this](Batch& batch) { withdrawAll(batch); });
      });
    }
  }

  void withdrawAll(Batch& batch) {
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
      curl_multi_remove_handle(multi_, transfer->easy);
      endInFlight(*transfer);
      release(*transfer);
      recycle(*transfer, false);
    }
    drive(batch);
  }

  // Under the lock: starts waiting transfers of every line that has a free slot.
  void fillFreeSlots(Batch& batch) {
    std::vector<std::string> origins;
    origins.swap(ready_);
    for (const auto& origin : origins) {
      auto found = lines_.find(origin);
      if (found == lines_.end()) continue;
      auto& line = found->second;
      while (line.running < limits_.maxActiveTransfers && !line.waiting.empty()) {
        auto next = std::move(line.waiting.front());
        line.waiting.pop_front();
        if (start(std::move(next), batch)) ++line.running;
      }
    }
  }

  // Under the lock: the transfer's slot in its line is free again.
  void release(const Transfer& transfer) {
    auto found = lines_.find(transfer.origin);
    if (found == lines_.end()) return;
    --found->second.running;
    if (!found->second.waiting.empty()) {
      if (std::find(ready_.begin(), ready_.end(), transfer.origin) == ready_.end()) ready_.push_back(transfer.origin);
    }
  }

  void armSweep() {
    if (sweepArmed_) return;
    sweepArmed_ = true;
    sweep_.expires_after(kWaitingSweep);
    sweep_.async_wait([this](const asio::error_code& error) {
      if (!wasAborted(error)) sweepWaiting();
    });
  }

  // The transport's own thread: a transfer whose time-out passed while it waited in line fails
  // then, not when a slot frees; a cancelled one is let go.
  void sweepWaiting() {
    driveOnce([this](Batch& batch) { sweepWaitingLocked(batch); });
  }

  void sweepWaitingLocked(Batch& batch) {
    sweepArmed_ = false;
    if (stopping_) return;
    const auto now = Clock::now();
    bool anyWaiting = false;
    for (auto& [origin, line] : lines_) {
      std::erase_if(line.waiting, [&](const std::unique_ptr<Transfer>& transfer) {
        if (!transfer->done.isActive()) return true;
        const auto timeout = transfer->request.timeout;
        if (timeout.count() > 0 && now - transfer->handedOn >= timeout) {
          transfer->done.fail(transportError(TransportException::Kind::Timeout,
                                             "Timed out while waiting for a free transfer slot"),
                              &batch.emplace_back());
          return true;
        }
        return false;
      });
      anyWaiting = anyWaiting || !line.waiting.empty();
    }
    if (anyWaiting) armSweep();
  }

  CURL* newHandle() {
    CURL* easy = curl_easy_init();
    if (easy) setSharedOptions(easy);
    return easy;
  }

  // The options every transfer shares, set once for a handle's life (and again after a reset).
  void setSharedOptions(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // the caller decides about redirects
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, onOpenSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, onCloseSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
    // A 1xx head that is the last one on the connection is the answer: libcurl waits for a
    // later head and takes what follows as one only when HTTP/0.9 is allowed; finish() refuses
    // an answer that began without any status line.
    curl_easy_setopt(easy, CURLOPT_HTTP09_ALLOWED, 1L);
  }

  // Under the lock: configures the transfer and adds it to the multi handle; false when it
  // ended instead (cancelled or out of time while it waited).
  bool start(std::unique_ptr<Transfer> transfer, Batch& batch) {
    if (!transfer->done.isActive()) return false;  // cancelled before it was sent: nothing to do
    auto timeout = transfer->request.timeout;
    if (timeout.count() > 0) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - transfer->handedOn);
      if (waited >= timeout) {
        transfer->done.fail(transportError(TransportException::Kind::Timeout,
                                           "Timed out while waiting for a free transfer slot"),
                            &batch.emplace_back());
        return false;
      }
      timeout -= waited;
    }
    CURL* easy = nullptr;
    if (!idle_.empty()) {
      easy = idle_.back();
      idle_.pop_back();
    } else {
      easy = newHandle();
    }
    if (!easy) {
      transfer->done.fail(transportError(TransportException::Kind::Failure, "Out of memory for an HTTP request"),
                          &batch.emplace_back());
      return false;
    }
    transfer->easy = easy;
    const auto& request = transfer->request;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, transfer.get());
    // libcurl sends a request again, on a new connection, when a reused connection dies before
    // any answer byte, and no option turns that off. For a request that is not safe to repeat the
    // only sound rule is never to reuse: a new connection has nothing to re-send onto, so such a
    // request reaches the peer at most once and a dead connection is the transport failure. That
    // connection is closed once the answer came: kept, every write would leave one more idle
    // connection that the peer holds open too, until the cache is full.
    const long ownConnection = isIdempotentRead(request.method) ? 0L : 1L;
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, ownConnection);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, ownConnection);

    // Every method option is set each time: the handle still holds the last transfer's.
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
    if (request.method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.method == "GET" && request.body.empty()) {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (!request.body.empty() || request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList.get());

    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
      transfer->done.fail(transportError(TransportException::Kind::Failure, "The HTTP transport refused a request"),
                          &batch.emplace_back());
      recycle(*transfer, true);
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

  // Under the lock: settles the waiting task's Completion; its resumption joins the batch. A
  // task cancelled meanwhile has already gone on, and the late answer is dropped here.
  void finish(CURL* easy, CURLcode code, Batch& batch) {
    Transfer* privateData = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&privateData));
    std::unique_ptr<Transfer> transfer(privateData);
    running_.erase(transfer->id);
    curl_multi_remove_handle(multi_, easy);
    endInFlight(*transfer);
    release(*transfer);
    // The handle is kept for a later transfer; the answer is read from it first.
    struct Recycle {
      Engine* engine;
      Transfer* transfer;
      bool endedWell;
      ~Recycle() { engine->recycle(*transfer, endedWell); }
    } recycle{this, transfer.get(), code == CURLE_OK};
    DeferredResume* resumption = &batch.emplace_back();
    if (code == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      if (!transfer->sawStatusLine || status < 100) {
        transfer->done.fail(transportError(TransportException::Kind::Failure, "The peer's answer is not HTTP"),
                            resumption);
        return;
      }
      transfer->response.status = status;
      transfer->done.resumeWith([&] { return std::move(transfer->response); }, resumption);
      return;
    }
    if (!transfer->limitError.empty()) {
      transfer->done.fail(transportError(TransportException::Kind::Failure, transfer->limitError), resumption);
      return;
    }
    if (code == CURLE_OUT_OF_MEMORY && !transfer->headComplete) {
      // libcurl's own cut of a header line longer than it takes
      transfer->done.fail(transportError(TransportException::Kind::Failure,
                                         "The answer's headers exceed the transport's limit"),
                          resumption);
      return;
    }
    std::string message = curl_easy_strerror(code);
    if (transfer->errorBuffer[0] != '\0') message += std::string(": ") + transfer->errorBuffer;
    if (transfer->socketError != 0) message += descriptorsNote(transfer->socketError);
    const auto kind = code == CURLE_OPERATION_TIMEDOUT ? TransportException::Kind::Timeout
                                                       : TransportException::Kind::Failure;
    transfer->done.fail(transportError(kind, std::move(message)), resumption);
  }

  // Any thread, not holding the lock: takes in transfers that arrived while another thread held
  // it and let go before it saw them. Answers found here are posted: this may be a request's own
  // start, and another task never runs inside it.
  void takeInWhileFree() {
    while (arrived_.load() > 0 && mutex_.try_lock()) {
      Batch batch;
      std::lock_guard lock(mutex_, std::adopt_lock);
      drive(batch);
    }
  }

  // Under the lock: the transfers handed in by callers join their lines.
  void takeIn(Batch& batch) {
    {
      std::lock_guard lock(incomingMutex_);
      arrivals_.swap(incoming_);
      arrived_.store(0);
    }
    for (auto& transfer : arrivals_) admit(std::move(transfer), batch);
    arrivals_.clear();
  }

  void admit(std::unique_ptr<Transfer> transfer, Batch& batch) {
    if (stopping_) {
      transfer->done.fail(transportError(TransportException::Kind::Failure, "The HTTP transport is closed"),
                          &batch.emplace_back());
      return;
    }
    auto found = lines_.find(transfer->origin);
    if (found == lines_.end()) {
      // An idle line is kept for the origin's next request; only a host that talks to many
      // origins lets them go.
      if (lines_.size() >= kKeptLines) forgetIdleLines();
      found = lines_.try_emplace(transfer->origin).first;
    }
    Line& line = found->second;
    if (line.running < limits_.maxActiveTransfers && line.waiting.empty()) {
      if (start(std::move(transfer), batch)) ++line.running;
    } else {
      line.waiting.push_back(std::move(transfer));
      armSweep();
    }
  }

  void forgetIdleLines() {
    std::erase_if(lines_, [](const auto& entry) { return entry.second.waiting.empty() && entry.second.running == 0; });
  }

  // Under the lock: the handle of an ended transfer keeps its shared options for the next one and
  // lets go of everything the transfer owned.
  void recycle(Transfer& transfer, bool endedWell) {
    CURL* easy = std::exchange(transfer.easy, nullptr);
    if (idle_.size() >= static_cast<std::size_t>(kKeptConnections)) {
      curl_easy_cleanup(easy);
      return;
    }
    if (mayHaveResent(easy, transfer, endedWell)) {
      // libcurl counts a handle's re-sends over its whole life, up to five, and clears the count
      // only when it gives up: kept as it is, the handle would leave a later read fewer re-sends,
      // or none. A reset clears the count (and every option).
      curl_easy_reset(easy);
      setSharedOptions(easy);
    } else {
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
      curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
      curl_easy_setopt(easy, CURLOPT_PRIVATE, nullptr);
      curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, nullptr);
      curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
    }
    idle_.push_back(easy);
  }

  // Whether libcurl may have sent the transfer again: it does so only for a request that went out
  // on a kept connection (a read), each time on a connection it opens; a transfer that failed or
  // was withdrawn may have been cut short in the middle of one.
  static bool mayHaveResent(CURL* easy, const Transfer& transfer, bool endedWell) {
    if (!isIdempotentRead(transfer.request.method)) return false;
    if (!endedWell) return true;
    long opened = 0;
    curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &opened);
    return opened > 0;
  }

  using Clock = std::chrono::steady_clock;

  Limits limits_;
  asio::io_context own_{1};  // the transport's own thread: libcurl's timer, the line, sockets of other tasks
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  CURLM* multi_ = nullptr;
  std::atomic<std::uint64_t> nextId_{0};
  std::mutex incomingMutex_;
  std::vector<std::unique_ptr<Transfer>> incoming_;  // handed in, not yet taken in; with incomingMutex_
  std::atomic<std::size_t> arrived_{0};              // incoming_ is not empty (at least)
  std::vector<std::uint64_t> withdrawn_;             // cancelled, to be taken out; with incomingMutex_
  std::mutex mutex_;  // libcurl's multi handle is not thread-safe: everything below is under it
  bool stopping_ = false;
  std::vector<CURL*> idle_;  // handles of ended transfers
  std::vector<std::unique_ptr<Transfer>> arrivals_;
  std::unordered_map<std::string, Line> lines_;  // by origin
  std::vector<std::string> ready_;               // origins that may start more
  std::unordered_map<std::uint64_t, Transfer*> running_;  // by id
  std::unordered_map<curl_socket_t, std::shared_ptr<Watch>> watches_;
  std::vector<curl_socket_t> dirty_;
  std::vector<curl_socket_t> arming_;
  bool timeoutDue_ = false;
  Clock::time_point deadline_ = Clock::time_point::max();  // libcurl's next timer
  Clock::time_point timerAt_;
  bool timerArmed_ = false;
  asio::steady_timer timer_{own_};
  asio::steady_timer sweep_{own_};
  bool sweepArmed_ = false;
  std::mutex joinMutex_;
  bool detached_ = false;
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

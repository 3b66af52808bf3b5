#include "corvanta/data/core/network/curl_http_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <atomic>
#include <cstdint>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "corvanta/core/coroutines/suspend_cancellable.h"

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

bool isTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A name or value that could end the header line early would let text of the caller's choosing
// become headers or a request of its own.
void checkHeaders(const std::vector<HttpHeader>& headers) {
  for (const auto& header : headers) {
    if (header.name.empty() || !std::all_of(header.name.begin(), header.name.end(), isTokenChar)) {
      throw TransportException(TransportException::Kind::Failure,
                               "Invalid HTTP header name \"" + header.name + "\"");
    }
    if (header.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      throw TransportException(TransportException::Kind::Failure,
                               "The value of HTTP header \"" + header.name + "\" holds a line break");
    }
  }
}

// One request on its way: owned by the transport thread from submission to its end.
struct Transfer {
  Transfer(TransportRequest r, Completion<TransportResponse> d, CurlHttpTransport::Limits l)
      : request(std::move(r)), done(std::move(d)), limits(l), handedOn(std::chrono::steady_clock::now()) {}
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headerList);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  TransportRequest request;
  Completion<TransportResponse> done;
  CurlHttpTransport::Limits limits;
  std::uint64_t id = 0;
  std::string origin;
  std::chrono::steady_clock::time_point handedOn;  // the time-out counts from here, waiting included
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  TransportResponse response;
  std::size_t headerBytes = 0;
  bool headComplete = false;
  bool sawStatusLine = false;
  std::string limitError;  // set when a bound cut the answer short
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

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

// Only GET and HEAD may be sent twice (RFC 9110 section 9.2.2).
bool isIdempotentRead(const std::string& method) { return method == "GET" || method == "HEAD"; }

}  // namespace

class CurlHttpTransport::Engine : public std::enable_shared_from_this<CurlHttpTransport::Engine> {
 public:
  static constexpr long kKeptConnections = 256;
  static constexpr int kWaitingSweepMs = 50;

  explicit Engine(Limits limits) : limits_(limits) {
    initCurlOnce();
    multi_ = curl_multi_init();
    if (!multi_) throw TransportException(TransportException::Kind::Failure, "The HTTP transport could not start");
    // Kept-alive connections stay open for the next requests even after a burst has ended.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kKeptConnections);
    thread_ = std::thread([this] { run(); });
  }

  ~Engine() {
    stop();
    if (!detached_) curl_multi_cleanup(multi_);
  }

  // Stops driving transfers (the rest fail as closed) and waits for the transport thread. Safe to
  // call more than once and from any thread; on the transport thread itself it does not wait.
  void stop() noexcept {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    std::lock_guard join(joinMutex_);
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();  // cannot happen from our own callbacks; kept safe all the same
      detached_ = true;
      return;
    }
    thread_.join();
  }

  const Limits& limits() const noexcept { return limits_; }

  // Any thread: hands a transfer to the transport thread. Only the first message that arrives
  // before the thread takes them in wakes it: it takes them all at once. Cancelling the waiting
  // task withdraws the transfer, so its slot and its connection are freed at once.
  void submit(std::unique_ptr<Transfer> transfer) {
    const std::uint64_t id = nextId_.fetch_add(1, std::memory_order_relaxed) + 1;
    transfer->id = id;
    transfer->origin = originOf(transfer->request.url);
    transfer->done.invokeOnCancellation([weak = weak_from_this(), id] {
      if (auto engine = weak.lock()) engine->withdraw(id);
    });
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        transfer->done.fail(transportError(TransportException::Kind::Failure, "The HTTP transport is closed"));
        return;
      }
      wake = incoming_.empty() && withdrawn_.empty();
      incoming_.push_back(std::move(transfer));
    }
    if (wake) curl_multi_wakeup(multi_);
  }

 private:
  // Transfers of one origin: at most maxActiveTransfers run, the rest wait in line. A peer that
  // hangs fills only its own line; other services are never queued behind it.
  struct Line {
    std::deque<std::unique_ptr<Transfer>> waiting;
    std::size_t running = 0;
  };

  // Any thread (the cancelling one): asks the transport thread to drop the transfer.
  void withdraw(std::uint64_t id) {
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      wake = incoming_.empty() && withdrawn_.empty();
      withdrawn_.push_back(id);
    }
    if (wake) curl_multi_wakeup(multi_);
  }

  void run() {
    std::vector<std::unique_ptr<Transfer>> arrived;
    std::vector<std::uint64_t> withdrawn;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) break;
        arrived.swap(incoming_);
        withdrawn.swap(withdrawn_);
      }
      for (auto& transfer : arrived) {
        ready_.insert(transfer->origin);
        lines_[transfer->origin].waiting.push_back(std::move(transfer));
      }
      arrived.clear();
      for (std::uint64_t id : withdrawn) drop(id);
      withdrawn.clear();
      fillFreeSlots();
      int stillRunning = 0;
      curl_multi_perform(multi_, &stillRunning);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
      }
      if (!ready_.empty()) continue;  // fill freed slots now
      bool anyWaiting = false;
      for (auto& [origin, line] : lines_) anyWaiting = anyWaiting || !line.waiting.empty();
      if (anyWaiting) dropExpiredWaiting();
      curl_multi_poll(multi_, nullptr, 0, anyWaiting ? kWaitingSweepMs : 1000, nullptr);
    }
    auto closed = [] { return transportError(TransportException::Kind::Failure, "The HTTP transport was closed"); };
    for (auto& [id, transfer] : running_) {
      curl_multi_remove_handle(multi_, transfer->easy);
      transfer->done.fail(closed());
      delete transfer;
    }
    running_.clear();
    for (auto& [origin, line] : lines_) {
      for (auto& transfer : line.waiting) transfer->done.fail(closed());
    }
    lines_.clear();
    for (CURL* easy : idle_) curl_easy_cleanup(easy);
    idle_.clear();
    std::lock_guard lock(mutex_);
    for (auto& transfer : incoming_) transfer->done.fail(closed());
    incoming_.clear();
  }

  // Transport thread: starts waiting transfers of every line that has a free slot.
  void fillFreeSlots() {
    for (const auto& origin : ready_) {
      auto found = lines_.find(origin);
      if (found == lines_.end()) continue;
      auto& line = found->second;
      while (line.running < limits_.maxActiveTransfers && !line.waiting.empty()) {
        auto next = std::move(line.waiting.front());
        line.waiting.pop_front();
        if (start(std::move(next))) ++line.running;
      }
      if (line.waiting.empty() && line.running == 0) lines_.erase(found);
    }
    ready_.clear();
  }

  // Transport thread: a withdrawn transfer that runs leaves libcurl now, which closes its
  // connection (it is mid-exchange); one still in line is let go at the next sweep or start.
  void drop(std::uint64_t id) {
    auto found = running_.find(id);
    if (found == running_.end()) return;
    std::unique_ptr<Transfer> transfer(found->second);
    running_.erase(found);
    curl_multi_remove_handle(multi_, transfer->easy);
    release(*transfer);
    recycle(std::exchange(transfer->easy, nullptr));
  }

  // Transport thread: the transfer's slot in its line is free again.
  void release(const Transfer& transfer) {
    auto found = lines_.find(transfer.origin);
    if (found == lines_.end()) return;
    --found->second.running;
    ready_.insert(transfer.origin);
  }

  // Transport thread: a transfer whose time-out passed while it waited in line fails then, not
  // when a slot frees; a cancelled one is let go. At most one sweep per interval keeps a long
  // line cheap.
  void dropExpiredWaiting() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastSweep_ < std::chrono::milliseconds(kWaitingSweepMs)) return;
    lastSweep_ = now;
    for (auto& [origin, line] : lines_) {
      std::erase_if(line.waiting, [now](const std::unique_ptr<Transfer>& transfer) {
        if (!transfer->done.isActive()) return true;
        const auto timeout = transfer->request.timeout;
        if (timeout.count() > 0 && now - transfer->handedOn >= timeout) {
          transfer->done.fail(transportError(TransportException::Kind::Timeout,
                                             "Timed out while waiting for a free transfer slot"));
          return true;
        }
        return false;
      });
    }
  }

  // Transport thread: configures the transfer and adds it to the multi handle; false when it
  // ended instead (cancelled or out of time while it waited).
  bool start(std::unique_ptr<Transfer> transfer) {
    if (!transfer->done.isActive()) return false;  // cancelled before it was sent: nothing to do
    auto timeout = transfer->request.timeout;
    if (timeout.count() > 0) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                transfer->handedOn);
      if (waited >= timeout) {
        transfer->done.fail(transportError(TransportException::Kind::Timeout,
                                           "Timed out while waiting for a free transfer slot"));
        return false;
      }
      timeout -= waited;
    }
    CURL* easy = nullptr;
    if (!idle_.empty()) {
      easy = idle_.back();
      idle_.pop_back();
    } else {
      easy = curl_easy_init();
    }
    if (!easy) {
      transfer->done.fail(transportError(TransportException::Kind::Failure, "Out of memory for an HTTP request"));
      return false;
    }
    transfer->easy = easy;
    const auto& request = transfer->request;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // the caller decides about redirects
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    // A 1xx head that is the last one on the connection is the answer: libcurl waits for a
    // later head and takes what follows as one only when HTTP/0.9 is allowed; finish() refuses
    // an answer that began without any status line.
    curl_easy_setopt(easy, CURLOPT_HTTP09_ALLOWED, 1L);
    // libcurl sends a request again, on a new connection, when a reused connection dies before
    // any answer byte, and no option turns that off. For a request that is not safe to repeat the
    // only sound rule is never to reuse: a new connection has nothing to re-send onto, so such a
    // request reaches the peer at most once and a dead connection is the transport failure. Its
    // connection is kept for later requests all the same.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, isIdempotentRead(request.method) ? 0L : 1L);

    if (request.method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.method == "GET" && request.body.empty()) {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (!request.body.empty() || request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    for (const auto& header : request.headers) {
      // "Name;" is libcurl's form for a header with an empty value.
      std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
      transfer->headerList = curl_slist_append(transfer->headerList, line.c_str());
    }
    // No "Expect: 100-continue" round trip before larger bodies.
    transfer->headerList = curl_slist_append(transfer->headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);

    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
      transfer->done.fail(transportError(TransportException::Kind::Failure, "The HTTP transport refused a request"));
      recycle(std::exchange(transfer->easy, nullptr));
      return false;
    }
    const auto id = transfer->id;
    running_.emplace(id, transfer.release());
    return true;
  }

  // Transport thread: hands the outcome to the waiting task. Settling the Completion only queues
  // the task's resumption on the task's own dispatcher; a task cancelled meanwhile has already
  // gone on, and the late answer is dropped here.
  void finish(CURL* easy, CURLcode code) {
    char* privateData = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &privateData);
    std::unique_ptr<Transfer> transfer(reinterpret_cast<Transfer*>(privateData));
    running_.erase(transfer->id);
    curl_multi_remove_handle(multi_, easy);
    release(*transfer);
    // The handle is kept for a later transfer; the answer is read from it first.
    struct Recycle {
      Engine* engine;
      Transfer* transfer;
      ~Recycle() { engine->recycle(std::exchange(transfer->easy, nullptr)); }
    } recycle{this, transfer.get()};
    if (code == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      if (!transfer->sawStatusLine || status < 100) {
        transfer->done.fail(transportError(TransportException::Kind::Failure, "The peer's answer is not HTTP"));
        return;
      }
      transfer->response.status = status;
      transfer->done.resumeWith([&] { return std::move(transfer->response); });
      return;
    }
    if (!transfer->limitError.empty()) {
      transfer->done.fail(transportError(TransportException::Kind::Failure, transfer->limitError));
      return;
    }
    if (code == CURLE_OUT_OF_MEMORY && !transfer->headComplete) {
      // libcurl's own cut of a header line longer than it takes
      transfer->done.fail(transportError(TransportException::Kind::Failure,
                                         "The answer's headers exceed the transport's limit"));
      return;
    }
    std::string message = curl_easy_strerror(code);
    if (transfer->errorBuffer[0] != '\0') message += std::string(": ") + transfer->errorBuffer;
    const auto kind = code == CURLE_OPERATION_TIMEDOUT ? TransportException::Kind::Timeout
                                                       : TransportException::Kind::Failure;
    transfer->done.fail(transportError(kind, std::move(message)));
  }

  void recycle(CURL* easy) {
    if (idle_.size() < static_cast<std::size_t>(kKeptConnections)) {
      curl_easy_reset(easy);
      idle_.push_back(easy);
    } else {
      curl_easy_cleanup(easy);
    }
  }

  Limits limits_;
  CURLM* multi_ = nullptr;
  std::atomic<std::uint64_t> nextId_{0};
  std::vector<CURL*> idle_;  // handles of ended transfers, transport thread only
  std::mutex mutex_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<Transfer>> incoming_;
  std::vector<std::uint64_t> withdrawn_;              // with mutex_
  std::unordered_map<std::string, Line> lines_;       // by origin, transport thread only
  std::unordered_set<std::string> ready_;             // origins that may start more, transport thread only
  std::chrono::steady_clock::time_point lastSweep_;
  std::unordered_map<std::uint64_t, Transfer*> running_;  // by id, transport thread only
  std::mutex joinMutex_;
  bool detached_ = false;
  std::thread thread_;
};

CurlHttpTransport::CurlHttpTransport() : CurlHttpTransport(Limits{}) {}

CurlHttpTransport::CurlHttpTransport(Limits limits) : engine_(std::make_shared<Engine>(limits)) {}

CurlHttpTransport::~CurlHttpTransport() = default;

void CurlHttpTransport::shutdownAtExit() noexcept { engine_->stop(); }

Task<TransportResponse> CurlHttpTransport::send(TransportRequest request) {
  checkHeaders(request.headers);
  auto engine = engine_;
  // Named first: g++ 12 mishandles capturing lambdas inside a co_await expression.
  auto start = [engine, request = std::move(request)](Completion<TransportResponse> done) mutable {
    engine->submit(std::make_unique<Transfer>(std::move(request), std::move(done), engine->limits()));
  };
  co_return co_await suspendCancellable<TransportResponse>(std::move(start));
}

}  // namespace corvanta

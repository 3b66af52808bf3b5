#include "corvanta/data/core/network/curl_http_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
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
  std::chrono::steady_clock::time_point handedOn;  // the time-out counts from here, waiting included
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  TransportResponse response;
  std::size_t headerBytes = 0;
  bool headComplete = false;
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

}  // namespace

class CurlHttpTransport::Engine {
 public:
  static constexpr long kKeptConnections = 256;
  static constexpr int kWaitingSweepMs = 50;
  static constexpr std::chrono::seconds kExitWait{1};

  explicit Engine(Limits limits) : limits_(limits) {
    initCurlOnce();
    multi_ = curl_multi_init();
    if (!multi_) throw TransportException(TransportException::Kind::Failure, "The HTTP transport could not start");
    // Kept-alive connections stay open for the next requests even after a burst has ended.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kKeptConnections);
    thread_ = std::thread([this] { run(); });
  }

  ~Engine() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    if (!thread_.joinable()) {
      // Let go at exit already; the handle is free once the thread has stopped.
      std::lock_guard lock(mutex_);
      if (stopped_) curl_multi_cleanup(multi_);
      return;
    }
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();  // cannot happen from our own callbacks; kept safe all the same
      return;
    }
    thread_.join();
    curl_multi_cleanup(multi_);
  }

  const Limits& limits() const noexcept { return limits_; }

  void shutdownAtExit() noexcept {
    if (!thread_.joinable()) return;  // called before
    std::unique_lock lock(mutex_);
    stopping_ = true;
    lock.unlock();
    curl_multi_wakeup(multi_);
    if (thread_.get_id() == std::this_thread::get_id()) return;  // the exit began in one of our callbacks
    lock.lock();
    const bool stopped = stoppedChanged_.wait_for(lock, kExitWait, [this] { return stopped_; });
    lock.unlock();
    // A stopped thread only has to return: joined, it leaves nothing behind. One that did not stop
    // in time is left to the end of the process.
    if (stopped) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }

  // Any thread: hands a transfer to the transport thread. Only the first of the transfers that
  // arrive before the thread takes them in wakes it: it takes them all at once.
  void submit(std::unique_ptr<Transfer> transfer) {
    bool first = false;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        transfer->done.fail(transportError(TransportException::Kind::Failure, "The HTTP transport is closed"));
        return;
      }
      first = incoming_.empty();
      incoming_.push_back(std::move(transfer));
    }
    if (first) curl_multi_wakeup(multi_);
  }

 private:
  void run() {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) break;
        for (auto& transfer : incoming_) waiting_.push_back(std::move(transfer));
        incoming_.clear();
      }
      while (running_.size() < limits_.maxActiveTransfers && !waiting_.empty()) {
        auto next = std::move(waiting_.front());
        waiting_.pop_front();
        start(std::move(next));
      }
      int stillRunning = 0;
      curl_multi_perform(multi_, &stillRunning);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
      }
      if (!waiting_.empty() && running_.size() < limits_.maxActiveTransfers) continue;  // fill freed slots now
      if (!waiting_.empty()) dropExpiredWaiting();
      curl_multi_poll(multi_, nullptr, 0, waiting_.empty() ? 1000 : kWaitingSweepMs, nullptr);
    }
    auto closed = [] { return transportError(TransportException::Kind::Failure, "The HTTP transport was closed"); };
    for (Transfer* transfer : running_) {
      curl_multi_remove_handle(multi_, transfer->easy);
      transfer->done.fail(closed());
      delete transfer;
    }
    running_.clear();
    for (auto& transfer : waiting_) transfer->done.fail(closed());
    waiting_.clear();
    for (CURL* easy : idle_) curl_easy_cleanup(easy);
    idle_.clear();
    std::lock_guard lock(mutex_);
    for (auto& transfer : incoming_) transfer->done.fail(closed());
    incoming_.clear();
    stopped_ = true;
    stoppedChanged_.notify_all();
  }

  // Transport thread: a transfer whose time-out passed while it waited in line fails then, not
  // when a slot frees; a cancelled one is let go. At most one sweep per interval keeps a long
  // line cheap.
  void dropExpiredWaiting() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastSweep_ < std::chrono::milliseconds(kWaitingSweepMs)) return;
    lastSweep_ = now;
    std::erase_if(waiting_, [now](const std::unique_ptr<Transfer>& transfer) {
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

  // Transport thread: configures the transfer and adds it to the multi handle.
  void start(std::unique_ptr<Transfer> transfer) {
    if (!transfer->done.isActive()) return;  // cancelled before it was sent: nothing to do
    auto timeout = transfer->request.timeout;
    if (timeout.count() > 0) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                transfer->handedOn);
      if (waited >= timeout) {
        transfer->done.fail(transportError(TransportException::Kind::Timeout,
                                           "Timed out while waiting for a free transfer slot"));
        return;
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
      return;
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
      return;
    }
    running_.insert(transfer.release());
  }

  // Transport thread: hands the outcome to the waiting task. Settling the Completion only queues
  // the task's resumption on the task's own dispatcher; a task cancelled meanwhile has already
  // gone on, and the late answer is dropped here.
  void finish(CURL* easy, CURLcode code) {
    char* privateData = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &privateData);
    std::unique_ptr<Transfer> transfer(reinterpret_cast<Transfer*>(privateData));
    running_.erase(transfer.get());
    curl_multi_remove_handle(multi_, easy);
    // The handle is kept for a later transfer; the answer is read from it first.
    struct Recycle {
      Engine* engine;
      Transfer* transfer;
      ~Recycle() { engine->recycle(std::exchange(transfer->easy, nullptr)); }
    } recycle{this, transfer.get()};
    if (code == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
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
  std::vector<CURL*> idle_;  // handles of ended transfers, transport thread only
  std::mutex mutex_;
  bool stopping_ = false;
  bool stopped_ = false;  // the transport thread has let everything go
  std::condition_variable stoppedChanged_;
  std::vector<std::unique_ptr<Transfer>> incoming_;
  std::deque<std::unique_ptr<Transfer>> waiting_;  // in line for a slot, transport thread only
  std::chrono::steady_clock::time_point lastSweep_;
  std::unordered_set<Transfer*> running_;  // transport thread only
  std::thread thread_;
};

CurlHttpTransport::CurlHttpTransport() : CurlHttpTransport(Limits{}) {}

CurlHttpTransport::CurlHttpTransport(Limits limits) : engine_(std::make_shared<Engine>(limits)) {}

CurlHttpTransport::~CurlHttpTransport() = default;

void CurlHttpTransport::shutdownAtExit() noexcept { engine_->shutdownAtExit(); }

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

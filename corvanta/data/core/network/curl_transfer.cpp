#include "corvanta/data/core/network/curl_transfer.h"

#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "corvanta/core/text/text.h"

namespace corvanta::curl_transport {

namespace {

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

// Whether libcurl may have sent the transfer again: it does so only for a request that went out
// on a kept connection (a read), each time on a connection it opens; a transfer that failed or
// was withdrawn may have been cut short in the middle of one.
bool mayHaveResent(CURL* easy, const Transfer& transfer, bool endedWell) {
  if (!isIdempotentRead(transfer.request.method)) return false;
  if (!endedWell) return true;
  long opened = 0;
  curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &opened);
  return opened > 0;
}

}  // namespace

std::exception_ptr transportError(TransportException::Kind kind, std::string message) {
  return std::make_exception_ptr(TransportException(kind, std::move(message)));
}

void failWith(Transfer& transfer, TransportException::Kind kind, std::string message, Resumptions& resumptions) {
  transfer.done.fail(transportError(kind, std::move(message)), &resumptions.emplace_back());
}

bool isIdempotentRead(const std::string& method) { return method == "GET" || method == "HEAD"; }

std::string originOf(std::string_view url) {
  const auto schemeEnd = url.find("://");
  const auto start = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
  const auto end = url.find_first_of("/?#", start);
  std::string origin(url.substr(0, end == std::string_view::npos ? url.size() : end));
  for (char& c : origin) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return origin;
}

HeaderList::HeaderList(const std::vector<HttpHeader>& headers) {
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

Transfer::Transfer(TransportRequest&& r, CurlHttpTransport::Limits l)
    : request(std::move(r)), headerList(request.headers), limits(l), handedOn(Clock::now()) {}

std::optional<std::chrono::milliseconds> Transfer::timeLeft(Resumptions& resumptions) {
  auto timeout = request.timeout;
  if (timeout.count() <= 0) return timeout;
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - handedOn);
  if (waited >= timeout) {
    failWith(*this, TransportException::Kind::Timeout, "Timed out while waiting for a free transfer slot", resumptions);
    return std::nullopt;
  }
  return timeout - waited;
}

void Transfer::settle(CURLcode code, Resumptions& resumptions) {
  DeferredResume* resumption = &resumptions.emplace_back();
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (!sawStatusLine || status < 100) {
      done.fail(transportError(TransportException::Kind::Failure, "The peer's answer is not HTTP"), resumption);
      return;
    }
    response.status = status;
    done.resumeWith([&] { return std::move(response); }, resumption);
    return;
  }
  if (!limitError.empty()) {
    done.fail(transportError(TransportException::Kind::Failure, limitError), resumption);
    return;
  }
  if (code == CURLE_OUT_OF_MEMORY && !headComplete) {
    // libcurl's own cut of a header line longer than it takes
    done.fail(transportError(TransportException::Kind::Failure, "The answer's headers exceed the transport's limit"),
              resumption);
    return;
  }
  std::string message = curl_easy_strerror(code);
  if (errorBuffer[0] != '\0') message += std::string(": ") + errorBuffer;
  if (socketError != 0) message += descriptorsNote(socketError);
  const auto kind = code == CURLE_OPERATION_TIMEDOUT ? TransportException::Kind::Timeout
                                                     : TransportException::Kind::Failure;
  done.fail(transportError(kind, std::move(message)), resumption);
}

TransferHandles::~TransferHandles() {
  for (CURL* easy : idle_) curl_easy_cleanup(easy);
}

CURL* TransferHandles::newHandle() {
  CURL* easy = curl_easy_init();
  if (easy) setSharedOptions(easy);
  return easy;
}

// The options every transfer shares, set once for a handle's life (and again after a reset).
void TransferHandles::setSharedOptions(CURL* easy) {
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // the caller decides about redirects
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeaderLine);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, onOpenSocket);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, closeSocket_);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, closeData_);
  // A 1xx head that is the last one on the connection is the answer: libcurl waits for a later
  // head and takes what follows as one only when HTTP/0.9 is allowed; settle() refuses an answer
  // that began without any status line.
  curl_easy_setopt(easy, CURLOPT_HTTP09_ALLOWED, 1L);
}

bool TransferHandles::attach(Transfer& transfer, std::chrono::milliseconds timeout, Resumptions& resumptions) {
  CURL* easy = nullptr;
  if (!idle_.empty()) {
    easy = idle_.back();
    idle_.pop_back();
  } else {
    easy = newHandle();
  }
  if (!easy) {
    failWith(transfer, TransportException::Kind::Failure, "Out of memory for an HTTP request", resumptions);
    return false;
  }
  transfer.easy = easy;
  const auto& request = transfer.request;
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &transfer);
  // libcurl sends a request again, on a new connection, when a reused connection dies before any
  // answer byte, and no option turns that off. For a request that is not safe to repeat the only
  // sound rule is never to reuse: a new connection has nothing to re-send onto, so such a request
  // reaches the peer at most once and a dead connection is the transport failure. That connection
  // is closed once the answer came: kept, every write would leave one more idle connection that
  // the peer holds open too, until the cache is full.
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

  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList.get());
  return true;
}

void TransferHandles::recycle(Transfer& transfer, bool endedWell) {
  CURL* easy = std::exchange(transfer.easy, nullptr);
  if (idle_.size() >= kKept) {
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

}  // namespace corvanta::curl_transport

#pragma once
// The library's HTTP transport: one libcurl multi handle, driven where the waiting tasks run (see
// curl_http_transport.h). A request that waits holds no thread; the finished transfer resumes the waiting task on its dispatcher;
// cancelling the task abandons the wait at once, withdraws the transfer (freeing its slot and
// closing its connection) and drops any late answer. Connections are kept alive and reused across
// requests, except that a request other than GET and HEAD always gets a new one, so it is never
// sent twice. TLS peers are always verified against the system's trust store. Redirects are never
// followed here. A final answer with a 1xx status is an answer like any other.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "corvanta/core/coroutines/task.h"
#include "corvanta/core/error/throwable.h"

namespace corvanta {

struct HttpHeader {
  std::string name;
  std::string value;
  friend bool operator==(const HttpHeader&, const HttpHeader&) = default;
};

struct TransportRequest {
  std::string method = "GET";        // sent as given: GET, HEAD, POST, PUT, ...
  std::string url;                   // absolute http(s) URL
  std::vector<HttpHeader> headers;   // sent in this order, as given
  std::string body;                  // sent as is; empty for none
  std::chrono::milliseconds timeout{60000};         // the whole exchange; 0 for none
  std::chrono::milliseconds connectTimeout{60000};  // 0 for libcurl's default
};

struct TransportResponse {
  long status = 0;
  std::vector<HttpHeader> headers;   // of the answer, in the order received
  std::string body;
};

// The exchange failed without a usable answer. Of the input/output family.
class TransportException : public IOException {
 public:
  enum class Kind { Timeout, Failure };
  TransportException(Kind kind, std::string message) : IOException(std::move(message)), kind_(kind) {}
  Kind kind() const noexcept { return kind_; }

 private:
  Kind kind_;
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // The process-wide transport; built on first use, never closed.
  static std::shared_ptr<HttpTransport> shared();
  // Sends one request and answers the whole response. A body larger than the transport's limit,
  // a time-out or a connection failure raises TransportException.
  virtual Task<TransportResponse> send(TransportRequest request) = 0;
  // Called once by an exit handler that runs before the exit clean-up of libcurl and of the TLS
  // library under it: stops using them, letting the transfers still running go. Returns within a
  // bounded time; never waits for the host.
  virtual void shutdownAtExit() noexcept {}
};

}  // namespace corvanta

#pragma once
// HttpTransport over libcurl's socket interface: one multi handle under one lock, its sockets
// watched by Asio reactors. A request starts on the caller's thread. A task waiting in a nested
// loop (runBlocking) has its sockets driven by that loop, and the answer resumes it right where it
// arrives; the sockets of other tasks and libcurl's timer are driven by the transport's own
// thread, which queues their resumption on their dispatcher. A request that waits holds no
// thread, and no completion ever needs a worker of the I/O dispatcher: a worker blocked in a
// nested loop drives its own requests. Its parts: the socket loop (curl_socket_loop.h), the
// origins' lines (origin_lines.h) and a transfer's life (curl_transfer.h), which the engine
// brings together under its lock.
#include <cstddef>
#include <memory>

#include "corvanta/data/core/network/http_transport.h"

namespace corvanta {

class CurlHttpTransport final : public HttpTransport {
 public:
  // Bounds on one answer, so that a bad peer cannot grow memory without limit.
  struct Limits {
    std::size_t maxBodyBytes = 16u << 20;
    std::size_t maxHeaderBytes = 64u << 10;  // all header lines of the answer together
    // Transfers running at once to one origin (scheme, host and port); later ones wait in that
    // origin's line, holding no connection, no libcurl handle and no thread, so a burst cannot
    // run out of descriptors or memory, and a peer that hangs never holds up another's requests.
    std::size_t maxActiveTransfers = 256;
  };

  CurlHttpTransport();
  explicit CurlHttpTransport(Limits limits);
  // Stops the transport's own thread; transfers still running fail with TransportException.
  ~CurlHttpTransport() override;
  CurlHttpTransport(const CurlHttpTransport&) = delete;
  CurlHttpTransport& operator=(const CurlHttpTransport&) = delete;

  Task<TransportResponse> send(TransportRequest request) override;
  // Fails the transfers still running or waiting as closed, lets libcurl's handles go and stops
  // the transport's own thread (it runs only the transport's handlers, never the host's, so the
  // wait is short); later requests fail at once.
  void shutdownAtExit() noexcept override;

  class Engine;

 private:
  std::shared_ptr<Engine> engine_;
};

}  // namespace corvanta

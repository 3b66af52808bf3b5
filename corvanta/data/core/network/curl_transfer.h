#pragma once
// A request's life inside the libcurl transport: the Transfer that carries it from the caller's
// thread to its end, the libcurl handle it borrows (set up for it, then kept for a later one) and
// how libcurl's outcome becomes the waiting task's answer or error. Nothing here is thread-safe:
// the engine calls it under its lock (a Transfer is built before, on the caller's thread).
#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvanta/core/coroutines/suspend_cancellable.h"
#include "corvanta/data/core/network/curl_http_transport.h"

namespace corvanta::curl_transport {

using Clock = std::chrono::steady_clock;
// Resumptions found while the engine's lock is held, run (or posted) once it is released.
using Resumptions = std::vector<DeferredResume>;

std::exception_ptr transportError(TransportException::Kind kind, std::string message);
// Only GET and HEAD may be sent twice (RFC 9110 section 9.2.2).
bool isIdempotentRead(const std::string& method);

// The request's headers as libcurl's list, checked as they are written (a name or value that
// could end the line early throws TransportException): the list's nodes and the lines they point
// at share one allocation, which libcurl only reads.
class HeaderList {
 public:
  explicit HeaderList(const std::vector<HttpHeader>& headers);
  curl_slist* get() const noexcept { return nodes_.get(); }

 private:
  std::unique_ptr<curl_slist[]> nodes_;  // the nodes, then the lines
};

// One request on its way: owned by the engine from submission to its end.
struct Transfer {
  Transfer(TransportRequest&& r, CurlHttpTransport::Limits l);
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // What is left of the time-out once the transfer leaves its line (zero: none); fails it as
  // timed out, and answers nothing, when nothing is left.
  std::optional<std::chrono::milliseconds> timeLeft(Resumptions& resumptions);
  // libcurl's outcome for the ended transfer, read from its handle, settles the waiting task. A
  // task cancelled meanwhile has already gone on, and the late answer is dropped here.
  void settle(CURLcode code, Resumptions& resumptions);

  TransportRequest request;
  HeaderList headerList;
  Completion<TransportResponse> done{nullptr};  // set as the caller's task suspends
  CurlHttpTransport::Limits limits;
  std::shared_ptr<Dispatcher> reactor;  // whose event loop drives its sockets; null: the transport's own
  std::uint64_t id = 0;
  std::string origin;     // the line it waits in
  Clock::time_point handedOn;  // the time-out counts from here, waiting included
  CURL* easy = nullptr;   // while it runs
  TransportResponse response;
  std::size_t headerBytes = 0;
  bool headComplete = false;
  bool sawStatusLine = false;
  std::string limitError;  // set when a bound cut the answer short
  int socketError = 0;     // EMFILE or ENFILE: a connection's socket could not be opened for want of descriptors
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

// Settles the transfer's waiting task with an error; its resumption joins `resumptions`.
void failWith(Transfer& transfer, TransportException::Kind kind, std::string message, Resumptions& resumptions);

// "scheme://host:port" as written in the URL, lower-cased.
std::string originOf(std::string_view url);

// libcurl handles of ended transfers, kept with their shared options for the next ones.
class TransferHandles {
 public:
  static constexpr std::size_t kKept = 256;

  // Every handle closes its sockets through `closeSocket` (with `closeData`).
  TransferHandles(curl_closesocket_callback closeSocket, void* closeData) noexcept
      : closeSocket_(closeSocket), closeData_(closeData) {}
  ~TransferHandles();
  TransferHandles(const TransferHandles&) = delete;
  TransferHandles& operator=(const TransferHandles&) = delete;

  // Gives the transfer a handle set up for it, with `timeout` left for the whole exchange; false
  // when none could be made (the transfer then failed).
  bool attach(Transfer& transfer, std::chrono::milliseconds timeout, Resumptions& resumptions);
  // The ended transfer's handle keeps its shared options for the next one and lets go of
  // everything the transfer owned.
  void recycle(Transfer& transfer, bool endedWell);

 private:
  CURL* newHandle();
  void setSharedOptions(CURL* easy);

  curl_closesocket_callback closeSocket_;
  void* closeData_;
  std::vector<CURL*> idle_;
};

}  // namespace corvanta::curl_transport

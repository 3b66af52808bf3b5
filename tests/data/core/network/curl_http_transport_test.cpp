/*
 * Tests for CurlHttpTransport that drive send() through runBlocking or launched tasks and check
 * what each peer saw or answered. The peers are a local httplib server, a raw socket peer that
 * answers non-HTTP bytes, a TestBackend that plays scripted fault modes, and a TLS server. The
 * fixture starts one LocalHttpServer with echo, slow, redirect, big and long-header routes beside
 * a default transport. Helper code builds requests, finds headers, reads the kernel's TCP table
 * and takes away free descriptors. The concurrency tests gather results from many worker threads
 * in one BurstOutcomes.
 */
#include "corvanta/data/core/network/curl_http_transport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>
#include <mutex>
#include <optional>
#include <thread>

#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "corvanta/core/coroutines/coroutines.h"
#include "core/coroutines/runtime_test_support.h"
#include "data/core/network/local_http_server.h"
#include "support/peer_process.h"
#include "support/test_backend.h"

namespace corvanta {
namespace {

using namespace std::chrono_literals;
using testing::LocalHttpServer;

// Builds a TransportRequest from its parts. Fields not set here, such as timeout, keep their
// defaults, and tests set them afterwards on the returned copy.
TransportRequest request(std::string method, std::string url, std::vector<HttpHeader> headers = {},
                         std::string body = "") {
  TransportRequest r;
  r.method = std::move(method);
  r.url = std::move(url);
  r.headers = std::move(headers);
  r.body = std::move(body);
  return r;
}

// Echoes what arrived: method, the headers in the order received, body, and the client's port.
void addEcho(httplib::Server& server) {
  // One handler for every method, so the body tells the test exactly what the server parsed from
  // the wire.
  auto echo = [](const httplib::Request& req, httplib::Response& res) {
    std::string text = req.method + "\n";
    for (const auto& [name, value] : req.headers) {
      // httplib stores the connection's addresses and ports under these names next to the received
      // headers, so they are skipped to keep only the headers the client sent.
      if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT") {
        text += name + ": " + value + "\n";
      }
    }
    // The body comes last with no trailing newline, so tests can check ends_with("body=" + body);
    // an empty body gives just "body=".
    text += "body=" + req.body;
    // Returning the client's port lets tests tell whether two requests shared one TCP connection:
    // the same port means the same connection.
    res.set_header("X-Client-Port", std::to_string(req.remote_port));
    // 201 rather than the default 200, so a test knows the echo route and not some other path
    // produced the answer.
    res.status = 201;
    res.set_content(text, "text/plain");
  };
  // The HEAD test relies on this GET route also answering HEAD requests.
  server.Get("/echo", echo);
  server.Post("/echo", echo);
  server.Put("/echo", echo);
}

// Case-sensitive match that returns the first header with this name. It returns an empty string
// when the header is absent, so an absent header and an empty value look the same.
std::string headerValue(const TransportResponse& response, const std::string& name) {
  for (const auto& h : response.headers) {
    if (h.name == name) return h.value;
  }
  return {};
}

// A peer that reads one request and answers bytes that are not HTTP, then closes.
class NotHttpPeer {
 public:
  // Binds to loopback with port 0, since the zeroed address leaves sin_port at 0, so the kernel
  // picks a free port; getsockname reads that port back.
  NotHttpPeer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname uses length as in and out, so it starts at the size of the buffer.
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener_, 4);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    // The port comes back in network byte order.
    port_ = ntohs(address.sin_port);
    // Serves at most one connection: it accepts, reads up to 4096 bytes once, answers and closes.
    thread_ = std::thread([this] {
      const int connection = ::accept(listener_, nullptr, nullptr);
      // accept fails when the destructor shuts the listener down before any client connected, and
      // the thread then ends without serving.
      if (connection < 0) return;
      char buffer[4096];
      (void)::recv(connection, buffer, sizeof buffer, 0);
      // One JSON line with no status line. MSG_NOSIGNAL keeps a client that already left from
      // raising SIGPIPE in this process.
      const std::string answer = "{\"not\": \"http\"}\n";
      (void)::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(connection);
    });
  }
  // Shutting the listener down first wakes a thread still blocked in accept, so join cannot hang.
  // The descriptor is closed only after join, so the thread never uses a closed descriptor.
  ~NotHttpPeer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  // The peer ignores the path and reads the request as a whole.
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  // Stays -1 until the constructor opens the socket.
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Each test gets a fresh server and transport, with the routes registered before start().
class CurlHttpTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    addEcho(server_.server());
    server_.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      // Two seconds is longer than every timeout and time bound the tests below set, so a request
      // to this route is still waiting when the tests act on it.
      std::this_thread::sleep_for(2000ms);
      res.set_content("late", "text/plain");
    });
    server_.server().Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "/echo");
    });
    server_.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
      // 10u << 20 is 10485760 bytes, ten times the 1 MiB limit used in the body-limit test.
      res.set_content(std::string(10u << 20, 'x'), "application/octet-stream");
    });
    server_.server().Get("/long-header", [](const httplib::Request&, httplib::Response& res) {
      // A header of 100u << 10 = 102400 bytes, which the long-header case expects the default
      // transport to reject.
      res.set_header("X-Long", std::string(100u << 10, 'h'));
      res.set_content("ok", "text/plain");
    });
    server_.start();
  }

  // Members are destroyed in reverse order, so server_ outlives transport_.
  LocalHttpServer server_;
  CurlHttpTransport transport_;  // closed first, so the server has no open connection to wait for
};

TEST_F(CurlHttpTransportTest, SendsMethodHeadersAndBodyAsGivenAndAnswersTheWholeResponse) {
  struct Case {
    std::string method;
    std::string body;
  };
  // In this order, so that each request runs on the handle the one before left behind.
  for (const Case& c : {Case{"GET", ""}, Case{"POST", "{\"a\":1}"}, Case{"PUT", "{\n    \"b\": 2\n}"}, Case{"PUT", ""},
                        Case{"GET", ""}, Case{"POST", ""}, Case{"GET", ""}}) {
    // Marks any failure with the case that caused it.
    SCOPED_TRACE(c.method + " " + c.body);
    // The two headers go out in this order, and the echo reports them as received.
    auto response = runBlocking(transport_.send(request(
        c.method, server_.url("/echo"), {{"X-First", "1"}, {"Content-Type", "application/json"}}, c.body)));
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(headerValue(response, "Content-Type"), "text/plain");
    EXPECT_TRUE(response.body.starts_with(c.method + "\n")) << response.body;
    EXPECT_NE(response.body.find("X-First: 1\n"), std::string::npos) << response.body;
    EXPECT_NE(response.body.find("Content-Type: application/json\n"), std::string::npos) << response.body;
    EXPECT_TRUE(response.body.ends_with("body=" + c.body)) << response.body;
    // No method, with or without a body, may make the client send an Expect header.
    EXPECT_EQ(response.body.find("Expect:"), std::string::npos) << response.body;
    // A GET carries no body, so only the other methods are checked, and an empty PUT or POST must
    // still say "Content-Length: 0".
    if (c.method != "GET") {
      EXPECT_NE(response.body.find("Content-Length: " + std::to_string(c.body.size()) + "\n"), std::string::npos);
    }
  }
}

// A HEAD on the handle a PUT used must not send that PUT's body, and the GET after it must again
// go out with an empty body.
TEST_F(CurlHttpTransportTest, AHeadAfterABodyCarryingRequestSendsNoBodyAndGetsNone) {
  EXPECT_EQ(runBlocking(transport_.send(request("PUT", server_.url("/echo"), {}, "{}"))).status, 201);
  // The GET route answers HEAD with its 201 status but sends no body.
  auto head = runBlocking(transport_.send(request("HEAD", server_.url("/echo"))));
  EXPECT_EQ(head.status, 201);
  EXPECT_TRUE(head.body.empty());
  auto get = runBlocking(transport_.send(request("GET", server_.url("/echo"))));
  EXPECT_TRUE(get.body.starts_with("GET\n")) << get.body;
  EXPECT_TRUE(get.body.ends_with("body=")) << get.body;
}

// Two requests in a row leave from the same client port, so the second reused the first's
// connection.
TEST_F(CurlHttpTransportTest, ReusesTheConnectionAcrossRequests) {
  auto first = runBlocking(transport_.send(request("GET", server_.url("/echo"))));
  auto second = runBlocking(transport_.send(request("GET", server_.url("/echo"))));
  ASSERT_FALSE(headerValue(first, "X-Client-Port").empty());
  EXPECT_EQ(headerValue(first, "X-Client-Port"), headerValue(second, "X-Client-Port"));
}

// Calls on different threads, one after the other, take the same kept event loop in turn: the
// connection that one thread's request left registered there serves the next thread's request.
TEST_F(CurlHttpTransportTest, ThreadsCallingInTurnShareTheKeptConnection) {
  std::string firstPort;
  for (int call = 0; call < 6; ++call) {
    SCOPED_TRACE(call);
    // std::launch::async gives each call a new thread, so every request starts from a different
    // thread than the one before it.
    auto answer = std::async(std::launch::async,
                             [this] { return runBlocking(transport_.send(request("GET", server_.url("/echo")))); });
    // Bounds the wait, so a hang fails the test instead of stalling it.
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
    const std::string port = headerValue(answer.get(), "X-Client-Port");
    ASSERT_FALSE(port.empty());
    if (call == 0) firstPort = port;
    EXPECT_EQ(port, firstPort);
  }
}

// Whether a TCP connection from local port `from` to port `to` is established (IPv4). The table
// lists the whole machine's connections: only the pair of ports names ours.
bool connected(int from, int to) {
  // The kernel's table of IPv4 TCP sockets seen from this process.
  std::ifstream table("/proc/self/net/tcp");
  std::string line;
  // The first line holds the column headings and no connection.
  std::getline(table, line);  // the column names
  // Addresses have the form hex-IP:hex-port, so "0100007F:1F90" gives 0x1F90 = 8080. A field with
  // no colon gives -1, which never matches a port.
  auto portOf = [](const std::string& address) {
    const auto colon = address.find(':');
    return colon == std::string::npos ? -1 : std::stoi(address.substr(colon + 1), nullptr, 16);
  };
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    // The first four columns are slot, local address, remote address and state; "01" is the
    // established state.
    fields >> slot >> local >> remote >> state;
    if (portOf(local) == from && portOf(remote) == to && state == "01") return true;
  }
  return false;
}

// After a write's answer, its connection must no longer be established, while a read's connection
// stays open for reuse.
TEST_F(CurlHttpTransportTest, AWritesConnectionIsClosedOnceItsAnswerCameWhileAReadsIsKept) {
  std::vector<int> writePorts;
  for (const char* method : {"POST", "PUT", "POST", "PUT", "POST"}) {
    auto answer = runBlocking(transport_.send(request(method, server_.url("/echo"), {}, "{}")));
    // Each write's client port, to look up in the table afterwards.
    writePorts.push_back(std::stoi(headerValue(answer, "X-Client-Port")));
  }
  auto read = runBlocking(transport_.send(request("GET", server_.url("/echo"))));
  const int serverPort = testing::portOf(server_.url(""));
  // None of the five write connections may still be established once the read has been answered.
  for (int port : writePorts) EXPECT_FALSE(connected(port, serverPort)) << "a write's connection from port " << port;
  // The read's own connection, by contrast, must still be established.
  EXPECT_TRUE(connected(std::stoi(headerValue(read, "X-Client-Port")), serverPort));
}

// A 302 comes back to the caller as the answer, Location and all, and the client does not follow
// it.
TEST_F(CurlHttpTransportTest, LeavesRedirectsToTheCaller) {
  auto response = runBlocking(transport_.send(request("GET", server_.url("/redirect"))));
  EXPECT_EQ(response.status, 302);
  EXPECT_EQ(headerValue(response, "Location"), "/echo");
}

TEST_F(CurlHttpTransportTest, FailuresAreTransportExceptionsOfTheirKind) {
  struct Case {
    const char* name;
    TransportRequest request;
    TransportException::Kind kind;
    const char* messagePart;
  };
  // A 200 ms timeout against the slow route's 2 s answer.
  auto slow = request("GET", server_.url("/slow"));
  slow.timeout = 200ms;
  // Declared before the cases, so it lives until the end of the test, when its destructor joins
  // its thread.
  NotHttpPeer notHttp;
  // messagePart is a substring that what() must contain. The NUL case passes length 9 so that
  // std::string keeps the embedded NUL instead of stopping at it.
  std::vector<Case> cases = {
      {"time-out", slow, TransportException::Kind::Timeout, "Timeout"},
      {"nothing listens", request("GET", "http://127.0.0.1:" + std::to_string(testing::freePort()) + "/"),
       TransportException::Kind::Failure, "connect"},
      {"not http", request("GET", "file:///etc/passwd"), TransportException::Kind::Failure, "protocol"},
      {"header line break", request("GET", server_.url("/echo"), {{"X-A", "1\r\nX-Injected: 2"}}),
       TransportException::Kind::Failure, "line break"},
      {"header value with a NUL", request("GET", server_.url("/echo"), {{"X-B", std::string("1\0X-C: 2", 9)}}),
       TransportException::Kind::Failure, "line break"},
      {"bad header name", request("GET", server_.url("/echo"), {{"X A", "1"}}), TransportException::Kind::Failure,
       "header name"},
      {"empty header name", request("GET", server_.url("/echo"), {{"", "1"}}), TransportException::Kind::Failure,
       "header name"},
      {"long header line", request("GET", server_.url("/long-header")), TransportException::Kind::Failure, "The answer's headers exceed"},
      {"answer without a status line", request("GET", notHttp.url()), TransportException::Kind::Failure, "not HTTP"},
  };
  // Each case is sent on the same transport, so a failure must not leave the transport unusable
  // for the next case.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      runBlocking(transport_.send(c.request));
      // Reached only when send returned an answer instead of throwing.
      ADD_FAILURE() << "no error";
    } catch (const TransportException& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
      // A transport failure must also be catchable as an IOException.
      EXPECT_NE(dynamic_cast<const IOException*>(&e), nullptr);
    }
  }
}

// While it lives, no new descriptor can be opened by this process (its soft limit is 0): as under
// a low `ulimit -n` with every descriptor in use.
class NoFreeDescriptors {
 public:
  // Lowers only the soft limit to 0, so every new socket or file fails. The hard limit stays as it
  // was, which lets an unprivileged process raise the soft limit back in the destructor.
  NoFreeDescriptors() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit none = saved_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_NOFILE, &none);
  }
  ~NoFreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  // Not copyable, since a copy would restore the saved limit a second time.
  NoFreeDescriptors(const NoFreeDescriptors&) = delete;
  NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

 private:
  rlimit saved_{};
};

TEST_F(CurlHttpTransportTest, AConnectionFailedForLackOfDescriptorsSaysSo) {
  // A URL where nothing is expected to listen, so the connection is refused.
  const std::string refused = "http://127.0.0.1:" + std::to_string(testing::freePort()) + "/";
  // The request's event loop is set up before the descriptors run out.
  ASSERT_EQ(runBlocking(transport_.send(request("GET", server_.url("/echo")))).status, 201);
  struct Case {
    const char* name;
    std::string url;
    bool descriptorsLeft;
    bool named;  // the failure names the lack of descriptors
  };
  // The failure path runs with descriptors first: a sanitizer's check may need descriptors of
  // its own the first time it meets a type.
  const std::vector<Case> cases = {
      {"nothing listens, descriptors left", refused, true, false},
      {"a listening peer, no descriptor left", server_.url("/echo"), false, true},
      {"nothing listens, no descriptor left", refused, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The failure is kept, not checked here, so the EXPECT checks below run only after the inner
    // scope has restored the limit.
    std::exception_ptr failure;
    {
      // Emplaced only for the cases that run without descriptors; otherwise the limit is left
      // alone.
      std::optional<NoFreeDescriptors> exhausted;
      if (!c.descriptorsLeft) exhausted.emplace();
      try {
        runBlocking(transport_.send(request("POST", c.url, {}, "{}")));
      } catch (...) {
        failure = std::current_exception();
      }
    }
    try {
      // When nothing was thrown, the check falls through to ADD_FAILURE.
      if (failure) std::rethrow_exception(failure);
      ADD_FAILURE() << "no error";
    } catch (const TransportException& e) {
      EXPECT_EQ(e.kind(), TransportException::Kind::Failure);
      // The message must name the lack of descriptors exactly when the case ran without any: not
      // for the refused connection that still had descriptors, but for both cases that had none.
      EXPECT_EQ(std::string(e.what()).find("too many open files") != std::string::npos, c.named) << e.what();
    }
  }
  // Descriptors back, the same peer answers.
  EXPECT_EQ(runBlocking(transport_.send(request("POST", server_.url("/echo"), {}, "{}"))).status, 201);
}

// The default transport takes the whole 10 MiB body, while one limited to 1 MiB must fail.
TEST_F(CurlHttpTransportTest, AnswerBodyIsBoundedByTheLimit) {
  auto whole = runBlocking(transport_.send(request("GET", server_.url("/big"))));
  EXPECT_EQ(whole.body.size(), 10u << 20);

  // The 1u << 20 body limit is 1048576 bytes, the number the message must quote.
  CurlHttpTransport small(CurlHttpTransport::Limits{.maxBodyBytes = 1u << 20, .maxHeaderBytes = 64u << 10});
  try {
    runBlocking(small.send(request("GET", server_.url("/big"))));
    ADD_FAILURE() << "no error";
  } catch (const TransportException& e) {
    EXPECT_EQ(e.kind(), TransportException::Kind::Failure);
    EXPECT_STREQ(e.what(), "The answer's body exceeds 1048576 bytes");
  }
}

// Records true only if the answer was the echo's 201 and the task resumed on the dispatcher it was
// launched on.
Task<void> sendAndRecord(CurlHttpTransport* transport, TransportRequest r, Dispatcher* expected,
                         std::promise<bool>* onItsDispatcher) {
  auto response = co_await transport->send(std::move(r));
  onItsDispatcher->set_value(response.status == 201 && Dispatcher::current() == expected);
}

TEST_F(CurlHttpTransportTest, CompletionResumesTheTaskOnItsOwnDispatcher) {
  std::promise<bool> onItsDispatcher;
  // Launched on the default dispatcher, and that same dispatcher is passed in as the expected one.
  auto job = launch(Dispatchers::defaultDispatcher(),
                    sendAndRecord(&transport_, request("GET", server_.url("/echo")),
                                  Dispatchers::defaultDispatcher().get(), &onItsDispatcher));
  auto result = onItsDispatcher.get_future();
  ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(result.get());
}

// outcome is 0 while the task waits, 1 when it was answered and 2 when it was cancelled.
// Rethrowing lets the job end as cancelled.
Task<void> sendExpectingCancellation(CurlHttpTransport* transport, TransportRequest r, std::atomic<int>* outcome) {
  try {
    co_await transport->send(std::move(r));
    outcome->store(1);
  } catch (const CancellationException&) {
    outcome->store(2);
    throw;
  }
}

TEST_F(CurlHttpTransportTest, CancellingAbandonsTheWaitAtOnceAndDropsTheLateAnswer) {
  std::atomic<int> outcome{0};
  auto job = launch(Dispatchers::io(), sendExpectingCancellation(&transport_, request("GET", server_.url("/slow")), &outcome));
  // Gives the request time to reach the slow route before it is cancelled.
  std::this_thread::sleep_for(100ms);
  auto cancelledAt = std::chrono::steady_clock::now();
  job->cancel();
  while (outcome.load() == 0 && std::chrono::steady_clock::now() - cancelledAt < 5s) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(outcome.load(), 2);
  // 1500 ms is under the route's 2 s, so the wait ended on cancellation, not on the answer.
  EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, 1500ms);  // well before the answer
  // The late answer arrives and is dropped; the transport goes on serving.
  std::this_thread::sleep_for(2100ms);
  EXPECT_EQ(outcome.load(), 2);
  EXPECT_EQ(runBlocking(transport_.send(request("GET", server_.url("/echo")))).status, 201);
}

// Unlike the sendInto in the exit-hook test, this one adds a prefix that tells a timeout apart
// from any other failure.
Task<void> sendInto(CurlHttpTransport* transport, TransportRequest r, std::promise<std::string>* outcome) {
  try {
    auto response = co_await transport->send(std::move(r));
    outcome->set_value(response.body);
  } catch (const TransportException& e) {
    outcome->set_value(std::string(e.kind() == TransportException::Kind::Timeout ? "timeout: " : "failure: ") +
                       e.what());
  }
}

TEST_F(CurlHttpTransportTest, TransfersBeyondTheCapWaitInLineAndTheirTimeOutCountsTheWait) {
  // A cap of one, so a second request to the same origin has to wait.
  CurlHttpTransport oneAtATime(CurlHttpTransport::Limits{.maxActiveTransfers = 1});
  std::promise<std::string> slow, hurried, patient;
  auto inLine = request("GET", server_.url("/echo"));
  // For example, slow takes the slot at about 0 ms and holds it until about 2000 ms. This request,
  // queued at about 200 ms, reaches its 300 ms deadline at about 500 ms while still in line.
  inLine.timeout = 300ms;
  auto first = launch(Dispatchers::io(), sendInto(&oneAtATime, request("GET", server_.url("/slow")), &slow));
  std::this_thread::sleep_for(200ms);  // the slow answer holds the only slot
  const auto queuedAt = std::chrono::steady_clock::now();
  auto second = launch(Dispatchers::io(), sendInto(&oneAtATime, inLine, &hurried));
  // This one has the default timeout and so waits for the slot to free.
  auto third = launch(Dispatchers::io(), sendInto(&oneAtATime, request("GET", server_.url("/echo")), &patient));

  auto hurriedOutcome = hurried.get_future();
  ASSERT_EQ(hurriedOutcome.wait_for(10s), std::future_status::ready);
  // 1500 ms is before slow's 2 s, so the timeout came while the request was still queued.
  EXPECT_LT(std::chrono::steady_clock::now() - queuedAt, 1500ms);  // at its deadline, before the slot freed
  EXPECT_EQ(hurriedOutcome.get(), "timeout: Timed out while waiting for a free transfer slot");
  auto slowOutcome = slow.get_future();
  auto patientOutcome = patient.get_future();
  ASSERT_EQ(patientOutcome.wait_for(10s), std::future_status::ready);
  // patient runs only after slow freed the slot, so slow's answer is ready by now.
  EXPECT_EQ(slowOutcome.get(), "late");
  EXPECT_TRUE(patientOutcome.get().starts_with("GET\n")) << "the next in line runs once the slot frees";
}

TEST_F(CurlHttpTransportTest, CancellingFreesTheTransfersSlotAtOnceAndAnotherOriginNeverWaitsInItsLine) {
  // A second server on another port is a different origin, with its own line.
  LocalHttpServer other;
  addEcho(other.server());
  other.start();
  CurlHttpTransport oneAtATime(CurlHttpTransport::Limits{.maxActiveTransfers = 1});
  std::atomic<int> outcome{0};
  auto hung = launch(Dispatchers::io(), sendExpectingCancellation(&oneAtATime, request("GET", server_.url("/slow")), &outcome));
  std::this_thread::sleep_for(200ms);  // the slow answer holds this origin's only slot

  // Another origin's request runs beside it.
  auto started = std::chrono::steady_clock::now();
  // Must take well under the slow transfer's 2 s, because it does not queue behind it.
  EXPECT_EQ(runBlocking(oneAtATime.send(request("GET", other.url("/echo")))).status, 201);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1000ms);

  // Withdrawn, the slow transfer leaves its slot to the next request of its origin at once.
  hung->cancel();
  started = std::chrono::steady_clock::now();
  EXPECT_EQ(runBlocking(oneAtATime.send(request("GET", server_.url("/echo")))).status, 201);
  // Bounded by 1000 ms, half of the slow route's delay.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1000ms);  // the slow answer takes 2 s
  // The cancelled task records its outcome as it ends, on its own thread.
  for (started = std::chrono::steady_clock::now(); outcome.load() == 0 && std::chrono::steady_clock::now() - started < 5s;) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(outcome.load(), 2);
}

// Parses the backend's log of recorded requests, a JSON array, and keeps the entries with this
// method.
std::vector<nlohmann::json> recordedOf(testing::TestBackend& backend, const std::string& method) {
  std::vector<nlohmann::json> found;
  for (const auto& entry : nlohmann::json::parse(backend.requests())) {
    if (entry["method"] == method) found.push_back(entry);
  }
  return found;
}

// A kept-alive connection that the peer closes after reading the next request whole: libcurl
// sends that request again on a new connection unless the transport forbids the reuse.
TEST(CurlHttpTransportFaultTest, ARequestOtherThanGetOrHeadReachesThePeerAtMostOnce) {
  auto backend = testing::TestBackend::withToken("t");
  CurlHttpTransport transport;
  const std::vector<HttpHeader> headers = {{"Authorization", "t"}, {"Content-Type", "application/json"}};
  // A JSON user body sent with the PUT and POST cases.
  const std::string user = R"({"email":"a@b.io","enable_notifications":false,"name":"A","profile_picture":""})";
  struct Case {
    std::string method;
    // How many times the request under test is expected to reach the backend.
    std::size_t sends;  // how often the request reaches the peer
  };
  // A GET sent again is harmless and accepted.
  for (const Case& c : {Case{"PUT", 1}, Case{"POST", 1}, Case{"GET", 2}}) {
    SCOPED_TRACE(c.method);
    // A first exchange leaves a kept-alive connection behind.
    EXPECT_EQ(runBlocking(transport.send(request("POST", backend.baseUrl() + "/user", headers))).status, 200);
    EXPECT_EQ(runBlocking(transport.send(request("GET", backend.baseUrl() + "/user", headers))).status, 200);
    // After the reset, recordedOf is expected to count only the request under test.
    backend.reset();
    backend.next({.mode = "closeAfterRead"});
    try {
      // The GET case carries no body; the others carry the user JSON.
      auto answer = runBlocking(transport.send(request(c.method, backend.baseUrl() + "/user", headers,
                                                       c.method == "GET" ? "" : user)));
      // An answer is allowed only where a second send is expected, which is the GET case.
      EXPECT_EQ(c.sends, 2u) << "answered " << answer.status << " " << answer.body;
    } catch (const TransportException& e) {
      // A thrown failure is allowed only where one send is expected, which is PUT and POST.
      EXPECT_EQ(c.sends, 1u) << e.what();
      EXPECT_EQ(e.kind(), TransportException::Kind::Failure);
    }
    EXPECT_EQ(recordedOf(backend, c.method).size(), c.sends);
  }
}

// A peer whose keep-alive time-out races every next request: each read that meets its dead kept
// connection is sent once more on a new one, however many such re-sends came before it.
TEST(CurlHttpTransportFaultTest, EveryGetIsSentAgainWhenItsKeptConnectionDiesHoweverOftenThatHappenedBefore) {
  // Many reads, so a limit on how often a request may be sent again would show.
  constexpr int kReads = 300;
  auto backend = testing::TestBackend::withToken("t");
  CurlHttpTransport transport;
  const std::vector<HttpHeader> headers = {{"Authorization", "t"}};
  // Sets up the user and a connection kept alive before the fault mode starts.
  ASSERT_EQ(runBlocking(transport.send(request("POST", backend.baseUrl() + "/user", headers))).status, 200);
  backend.next({.mode = "closeReused", .count = -1});
  int answered = 0;
  std::string firstFailure;
  for (int i = 0; i < kReads; ++i) {
    try {
      const auto answer = runBlocking(transport.send(request("GET", backend.baseUrl() + "/user", headers)));
      EXPECT_EQ(answer.status, 200) << "read " << i << ": " << answer.body;
      ++answered;
    } catch (const TransportException& e) {
      // Keeps only the first failure for the message; the count below decides the result.
      if (firstFailure.empty()) firstFailure = "read " + std::to_string(i) + ": " + e.what();
    }
  }
  // Every read has to be answered, not just most of them.
  EXPECT_EQ(answered, kReads) << firstFailure;
}

TEST(CurlHttpTransportFaultTest, AFinalInformationalStatusIsTheAnswer) {
  auto backend = testing::TestBackend::withToken("t");
  CurlHttpTransport transport;
  // The backend answers each status as its final answer.
  for (int status : {199, 150}) {
    SCOPED_TRACE(status);
    backend.next({.mode = "final1xx", .status = status});
    auto answer = runBlocking(transport.send(request("GET", backend.baseUrl() + "/user", {{"Authorization", "t"}})));
    EXPECT_EQ(answer.status, status);
    EXPECT_EQ(headerValue(answer, "X-Final"), "yes");
    EXPECT_EQ(headerValue(answer, "Content-Type"), "application/json");
    // The body has to match in full, so the whole answer was read.
    EXPECT_EQ(answer.body, R"({"code":)" + std::to_string(status) + R"(,"message":"Final informational answer"})");
  }
  // The connection after such an answer is not used again by mistake: the next request is fine.
  EXPECT_EQ(runBlocking(transport.send(request("GET", backend.baseUrl() + "/user", {{"Authorization", "t"}}))).status, 404);
}

// Shared by tasks on many threads. The counts are atomic, and the mutex guards firstFailure, which
// keeps only the first message.
struct BurstOutcomes {
  std::atomic<int> answered{0};
  std::atomic<int> failed{0};
  std::mutex mutex;
  std::string firstFailure;
  void fail(std::string what) {
    std::lock_guard lock(mutex);
    if (firstFailure.empty()) firstFailure = std::move(what);
    failed.fetch_add(1);
  }
  // Only a 200 counts as answered; any other status is recorded as a failure.
  void take(const TransportResponse& response) {
    if (response.status == 200) {
      answered.fetch_add(1);
    } else {
      fail("status " + std::to_string(response.status));
    }
  }
};

// Catches any std::exception, so each task adds exactly one outcome to the count.
Task<void> countAnswer(std::shared_ptr<HttpTransport> transport, TransportRequest r, BurstOutcomes* outcomes) {
  try {
    auto response = co_await transport->send(std::move(r));
    outcomes->take(response);
  } catch (const std::exception& e) {
    outcomes->fail(e.what());
  }
}

// Bursts of requests from the I/O workers, the way the client's callers send them: the answers
// arrive on the workers that wait for them, and every burst ends whole.
TEST(CurlHttpTransportConcurrencyTest, BurstsFromThePoolWorkersAllEnd) {
  constexpr int kBurst = 64;
  auto backend = testing::TestBackend::withToken("t", 2 * kBurst);
  auto transport = std::make_shared<CurlHttpTransport>();
  const std::vector<HttpHeader> headers = {{"Authorization", "t"}};
  // Sets up the user before the bursts.
  EXPECT_EQ(runBlocking(transport->send(request("POST", backend.baseUrl() + "/user", headers))).status, 200);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    BurstOutcomes outcomes;
    for (int i = 0; i < kBurst; ++i) {
      // The jobs are not kept: the test waits on the counts instead.
      launch(Dispatchers::io(), countAnswer(transport, request("GET", backend.baseUrl() + "/user", headers), &outcomes));
    }
    // Polls until all 64 have either answered or failed, for up to 20 s.
    const bool ended = testing::eventually([&] { return outcomes.answered.load() + outcomes.failed.load() == kBurst; }, 20s);
    // Locked so firstFailure is read while no task is writing it.
    std::lock_guard lock(outcomes.mutex);
    ASSERT_TRUE(ended) << outcomes.answered.load() << " answered, " << outcomes.failed.load() << " failed, the first with "
                       << outcomes.firstFailure;
    EXPECT_EQ(outcomes.failed.load(), 0) << outcomes.firstFailure;
  }
}

// After its first answer, the task starts a second request right here on its worker and then
// blocks that worker until the second has ended.
Task<void> answerThenBlockOnAnother(std::shared_ptr<Dispatcher> pool, std::shared_ptr<HttpTransport> transport,
                                    TransportRequest r, BurstOutcomes* outcomes) {
  try {
    // Copied before r is moved into the first send.
    TransportRequest again = r;
    outcomes->take(co_await transport->send(std::move(r)));
    auto second = Job::create();
    // Undispatched starts the second request on this worker at once, before the worker blocks.
    startTask(countAnswer(transport, std::move(again), outcomes), second, pool, StartMode::Undispatched);
    // Blocks this pool worker until the second request has ended, so another worker has to drive
    // that request to its end.
    runBlocking(second->join());
  } catch (const std::exception& e) {
    outcomes->fail(e.what());
  }
}

// A pool's worker that handled an answer runs the waiting task itself; when that task blocks,
// a request it started meanwhile is watched by another worker, not left to the blocked one.
TEST(CurlHttpTransportConcurrencyTest, ARequestStartedByAPoolTaskThatThenBlocksStillEnds) {
  auto backend = testing::TestBackend::withToken("t", 8);
  auto transport = std::make_shared<CurlHttpTransport>();
  // Three workers, so others stay free while one is blocked.
  auto pool = std::make_shared<ThreadPoolDispatcher>("pool", 3);
  const std::vector<HttpHeader> headers = {{"Authorization", "t"}};
  ASSERT_EQ(runBlocking(transport->send(request("POST", backend.baseUrl() + "/user", headers))).status, 200);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    BurstOutcomes outcomes;
    launch(pool, answerThenBlockOnAnother(pool, transport, request("GET", backend.baseUrl() + "/user", headers),
                                          &outcomes));
    // Two outcomes per round: the first answer and the second request's answer.
    const bool ended = testing::eventually([&] { return outcomes.answered.load() + outcomes.failed.load() == 2; }, 10s);
    std::lock_guard lock(outcomes.mutex);
    ASSERT_TRUE(ended) << outcomes.answered.load() << " answered";
    EXPECT_EQ(outcomes.failed.load(), 0) << outcomes.firstFailure;
  }
}

Task<void> sendBlockingInto(std::shared_ptr<HttpTransport> transport, TransportRequest r, BurstOutcomes* outcomes) {
  // The way the client waits for its token: a nested loop that holds this worker.
  try {
    // A nested runBlocking holds this I/O worker until the answer comes.
    auto response = runBlocking(transport->send(std::move(r)));
    outcomes->take(response);
  } catch (const std::exception& e) {
    outcomes->fail(e.what());
  }
  co_return;
}

// Every I/O worker blocked in a nested loop on a request of its own: no answer may need a free
// worker to arrive.
TEST(CurlHttpTransportConcurrencyTest, RequestsAwaitedInNestedLoopsOnEveryIoWorkerAllEnd) {
  const int workers = static_cast<int>(Dispatchers::ioThreadCount());
  auto backend = testing::TestBackend::withToken("t", 2 * workers);
  auto transport = std::make_shared<CurlHttpTransport>();
  const std::vector<HttpHeader> headers = {{"Authorization", "t"}};
  EXPECT_EQ(runBlocking(transport->send(request("POST", backend.baseUrl() + "/user", headers))).status, 200);
  // Delays each answer by 300 ms, so every worker is blocked while the others' requests are still
  // open.
  backend.next({.mode = "delay", .delayMs = 300, .count = workers + 8});
  BurstOutcomes outcomes;
  // Eight more tasks than workers, so every worker blocks and eight tasks wait in the queue.
  for (int i = 0; i < workers + 8; ++i) {
    launch(Dispatchers::io(), sendBlockingInto(transport, request("GET", backend.baseUrl() + "/user", headers), &outcomes));
  }
  const bool ended = testing::eventually([&] { return outcomes.answered.load() + outcomes.failed.load() == workers + 8; }, 30s);
  std::lock_guard lock(outcomes.mutex);
  ASSERT_TRUE(ended) << outcomes.answered.load() << " answered, " << outcomes.failed.load() << " failed";
  EXPECT_EQ(outcomes.failed.load(), 0) << outcomes.firstFailure;
}

TEST(CurlHttpTransportTlsTest, APeerWithAnUntrustedCertificateIsATransportFailure) {
  const std::string dir = testing::makeTempDir("tls");
  const std::string key = dir + "/key.pem";
  const std::string cert = dir + "/cert.pem";
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                           " -out " + cert + " >/dev/null 2>&1";
  // std::system returns 0 only when the command succeeded.
  ASSERT_EQ(std::system(make.c_str()), 0);
  httplib::SSLServer server(cert.c_str(), key.c_str());
  ASSERT_TRUE(server.is_valid());
  server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
  // Binds a free loopback port and returns it, so the URL below can name it.
  const int port = server.bind_to_any_port("127.0.0.1");
  // Serves on its own thread while this thread sends the request.
  std::thread serving([&] { server.listen_after_bind(); });

  CurlHttpTransport transport;
  try {
    runBlocking(transport.send(request("GET", "https://127.0.0.1:" + std::to_string(port) + "/")));
    ADD_FAILURE() << "an untrusted peer answered";
  } catch (const TransportException& e) {
    EXPECT_EQ(e.kind(), TransportException::Kind::Failure);
    // The message must say that the certificate was the cause of the failure.
    EXPECT_NE(std::string(e.what()).find("certificate"), std::string::npos) << e.what();
  }
  // stop() makes listen_after_bind return, so join can finish.
  server.stop();
  serving.join();
  testing::removeTree(dir);
}

}  // namespace
}  // namespace corvanta

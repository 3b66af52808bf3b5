#pragma once
// The local test backend (tools/test-backend) as a child process on a free loopback port.
//
//   auto backend = TestBackend::withToken("test-token");      // or withEmulator("127.0.0.1:9099")
//   auto client = HttpClientProvider::jsonClient(backend.baseUrl(), authApi);
//   backend.next({.mode = "status", .status = 404, .body = R"({"message":"gone"})"});
//   ... the next request of "user" is answered 404 with that body ...
//
// Answer modes for `next` (each for the next `count` requests of "user"; count -1: until reset):
//   normal           the resource as it is: GET (404 until registered), POST registers, PUT stores
//   status           answer `status` (500 if 0) with `body` and `contentType` ("application/json"
//                    unless given; an empty given type sends no Content-Type); without a body, an
//                    ErrorResponse with the status as "code"
//   html             answer `status` (500 if 0) with an HTML page
//   notUserResponse  answer `status` (200 if 0) with JSON that is not a UserResponse
//   extraKeys        the normal answer with undeclared keys at every level and "user_type": "gold"
//   redirect         answer `status` (302 if 0) redirecting to `location`, else through `hops`
//                    redirects in all to "user"; its body is an ErrorResponse
//   delay            wait `delayMs`, then the normal answer
//   drop             promise a body, then close the connection without it
//   closeAfterRead   read the request whole, then close the connection without any answer byte
//   hang             accept and read the request, never answer (until reset or stop)
//   final1xx         answer `status` (199 if not 1xx) with headers and a JSON body as the last
//                    answer on the connection, then close it
//   closeReused      answer the first request on each connection normally, close the connection
//                    when the next request arrives on it, without any answer byte
// The last four are connection faults: they also apply to a POST of any path other than "user"
// (which otherwise answers 404), so the backend can stand in for another service.
// A missing or wrong token is always answered 401 with an ErrorResponse, before any mode.
#include <optional>
#include <string>

#include "support/peer_process.h"

namespace corvanta::testing {

struct NextAnswer {
  std::string mode = "normal";
  int status = 0;
  std::string body{};
  std::optional<std::string> contentType{};
  int hops = 1;
  std::string location{};
  int delayMs = 0;
  int count = 1;
};

class TestBackend {
 public:
  // Accepts only `token` (bare or after "Bearer "). `threads`: requests served at once.
  static TestBackend withToken(std::string token, int threads = 16);
  // Accepts the ID tokens that the Authentication emulator at `address` (host:port) issued.
  static TestBackend withEmulator(std::string address, int threads = 16);

  TestBackend(TestBackend&&) noexcept = default;
  TestBackend& operator=(TestBackend&&) noexcept = default;
  ~TestBackend();

  // "http://127.0.0.1:<port>", no trailing slash.
  const std::string& baseUrl() const noexcept { return baseUrl_; }
  void next(const NextAnswer& answer);
  // Forgets users, queued answer modes and recorded requests.
  void reset();
  // The latest requests of "user" as JSON: [{"method", "path", "headers": [[name, value]...], "body"}].
  std::string requests();
  // Requests of "user" being answered right now.
  int inFlight();

 private:
  TestBackend(std::vector<std::string> authArgs, int threads);
  void control(const std::string& method, const std::string& pathAndQuery, const std::string& body = "");

  std::string dir_;
  std::string baseUrl_;
  PeerProcess process_;
};

}  // namespace corvanta::testing

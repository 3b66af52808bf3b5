/*
 * Runs the test backend binary as a child process and drives it over HTTP. The constructor starts
 * it on port 0 in a new temporary directory, reads its address from the log, and waits for /health
 * before returning. After that, next, reset, requests and inFlight talk to its control paths under
 * baseUrl_. A failed start stops the child and throws; the destructor stops the child and removes
 * the directory.
 */
#include "support/test_backend.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace corvanta::testing {

namespace {

// Letters, digits and - _ . ~ are kept as they are. Every other byte becomes % plus two upper-case
// hex digits, so a multi-byte UTF-8 character turns into several escapes; "a b" becomes "a%20b".
std::string percentEncoded(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // Room for "%", two hex digits and the terminating NUL; an unsigned char never needs more
      // than two digits.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

}  // namespace

TestBackend TestBackend::withToken(std::string token, int threads) { return TestBackend({"--token", std::move(token)}, threads); }

TestBackend TestBackend::withEmulator(std::string address, int threads) {
  return TestBackend({"--emulator", std::move(address)}, threads);
}

TestBackend::TestBackend(std::vector<std::string> authArgs, int threads) : dir_(makeTempDir("test-backend")) {
  // Port 0: the backend binds a port of the system's choice and says which, so no other process
  // can take the port between our choice and its bind.
  std::vector<std::string> argv = {CORVANTA_BINARY_DIR "/tools/test-backend/corvanta-test-backend", "--port", "0",
                                   "--threads", std::to_string(threads)};
  argv.insert(argv.end(), authArgs.begin(), authArgs.end());
  const std::string logFile = dir_ + "/backend.log";
  process_ = PeerProcess(argv, {}, logFile);
  baseUrl_ = listeningUrl(logFile, process_, std::chrono::seconds(20));
  // An empty address means no "listening on" line came in time. waitReady also gives up once the
  // child has died.
  if (baseUrl_.empty() || !process_.waitReady(baseUrl_ + "/health", std::chrono::seconds(20))) {
    process_.stop();
    // A throw from the constructor skips ~TestBackend, so the directory and its log stay behind
    // for the message to point at.
    throw std::runtime_error("the test backend did not start; see " + dir_ + "/backend.log");
  }
}

TestBackend::~TestBackend() {
  if (process_.pid() > 0) process_.stop();
  if (!dir_.empty()) removeTree(dir_);
}

void TestBackend::control(const std::string& method, const std::string& pathAndQuery, const std::string& body) {
  // The backend wants a length on every POST, also an empty one.
  auto reply = httpRequest(method, baseUrl_ + pathAndQuery, body, {"Content-Length: " + std::to_string(body.size())});
  if (reply.status != 200) {
    throw std::runtime_error("test backend control " + pathAndQuery + " answered " + std::to_string(reply.status) +
                             ": " + reply.body);
  }
}

void TestBackend::next(const NextAnswer& answer) {
  std::string query = "/control/next?mode=" + percentEncoded(answer.mode) + "&status=" + std::to_string(answer.status) +
                      "&hops=" + std::to_string(answer.hops) + "&delayMs=" + std::to_string(answer.delayMs) +
                      "&count=" + std::to_string(answer.count);
  // An engaged but empty content type still sends "contentType=", which tells the backend to send
  // no Content-Type. A location is sent only when it is not empty.
  if (answer.contentType) query += "&contentType=" + percentEncoded(*answer.contentType);
  if (!answer.location.empty()) query += "&location=" + percentEncoded(answer.location);
  control("POST", query, answer.body);
}

void TestBackend::reset() { control("POST", "/control/reset"); }

std::string TestBackend::requests() {
  auto reply = httpRequest("GET", baseUrl_ + "/control/requests");
  if (reply.status != 200) throw std::runtime_error("test backend did not list its requests");
  return reply.body;
}

int TestBackend::inFlight() {
  auto reply = httpRequest("GET", baseUrl_ + "/control/stats");
  auto at = reply.body.find("\"inFlight\":");
  if (reply.status != 200 || at == std::string::npos) throw std::runtime_error("test backend did not answer its stats");
  // 11 is the length of the key "inFlight": with its quotes and colon. stoi reads the digits right
  // after it and stops at the next comma or brace, so {"inFlight":3,...} gives 3.
  return std::stoi(reply.body.substr(at + 11));
}

}  // namespace corvanta::testing

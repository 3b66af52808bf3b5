#pragma once
// Test peers as child processes: a free loopback port, a started child with its own process
// group, a readiness wait over HTTP, and a stop that ends the whole group.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace corvanta::testing {

// A TCP port on 127.0.0.1 that nothing listens on right now.
int freePort();

// A temporary directory of its own below CORVANTA_TEST_TMP (or /tmp), removed by the owner.
std::string makeTempDir(const std::string& prefix);
void removeTree(const std::string& path);

// The answer of one plain HTTP request (no redirects followed); status 0 when nothing answered.
struct HttpReply {
  long status = 0;
  std::string body;
};
HttpReply httpRequest(const std::string& method, const std::string& url, const std::string& body = "",
                      const std::vector<std::string>& headers = {},
                      std::chrono::milliseconds timeout = std::chrono::seconds(5));

// For programs that start peers outside a test runner (the benches): on SIGINT or SIGTERM, every
// peer group still running is killed before the program ends by the signal. Every peer also
// gets SIGKILL when the thread that started it ends (so start peers from a thread that lives as
// long as they should), which covers a starter killed without a chance to stop them.
void stopPeersOnSignals();

class PeerProcess;

// The port of an address "http://host:port" (anything after the port is ignored).
int portOf(const std::string& url);

// The address a peer started on port 0 writes to its log once it listens, after "listening on ";
// empty when it did not within `limit` or ended first.
std::string listeningUrl(const std::string& logFile, PeerProcess& process, std::chrono::milliseconds limit);

class PeerProcess {
 public:
  PeerProcess() = default;
  // Starts `argv` with `env` added to this process's environment; its output goes to `logFile`.
  PeerProcess(std::vector<std::string> argv, std::vector<std::pair<std::string, std::string>> env,
              const std::string& logFile);
  PeerProcess(PeerProcess&& other) noexcept;
  PeerProcess& operator=(PeerProcess&& other) noexcept;
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;
  ~PeerProcess();

  // Polls `url` with GET until it answers `expectStatus` or `limit` passes; false on time-out or
  // when the child has died.
  bool waitReady(const std::string& url, std::chrono::milliseconds limit, long expectStatus = 200);
  bool running();
  // SIGTERM to the group, then SIGKILL after a grace period; waits for the child.
  void stop(std::chrono::milliseconds grace = std::chrono::seconds(5));
  pid_t pid() const noexcept { return pid_; }

 private:
  pid_t pid_ = -1;
};

}  // namespace corvanta::testing

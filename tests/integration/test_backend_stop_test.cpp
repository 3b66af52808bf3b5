// The local backend's stop: a client's kept-alive connection must neither be served after the stop
// nor keep the process alive (the sample host reads its cache only once the backend is gone).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/peer_process.h"

namespace corvanta::testing {
namespace {

using namespace std::chrono_literals;

int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<unsigned short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  timeval limit{5, 0};  // no read below waits longer
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  return fd;
}

// Reads until `expected` has arrived; false on end of input, error or time-out.
bool readUntil(int fd, const std::string& expected, std::string& received) {
  char buffer[1024];
  while (received.find(expected) == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

TEST(TestBackendStopTest, StopEndsKeptAliveConnectionsAndTheProcessAtOnce) {
  const std::string dir = makeTempDir("backend-stop");
  PeerProcess backend({CORVANTA_BINARY_DIR "/tools/test-backend/corvanta-test-backend", "--port", "0", "--token", "t"},
                      {}, dir + "/backend.log");
  const std::string url = listeningUrl(dir + "/backend.log", backend, 20s);
  ASSERT_FALSE(url.empty());
  ASSERT_TRUE(backend.waitReady(url + "/health", 20s));
  const int port = portOf(url);

  // One answered request leaves the connection open, waiting for the next one.
  const int fd = connectTo(port);
  ASSERT_GE(fd, 0);
  const std::string request = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  std::string answer;
  ASSERT_TRUE(readUntil(fd, "\r\n\r\nok", answer)) << answer;
  EXPECT_EQ(answer.find("Connection: close"), std::string::npos) << "the connection should stay open";

  ASSERT_EQ(::kill(backend.pid(), SIGTERM), 0);
  // The server ends the idle connection (end of input, not the read time-out), and a request sent
  // on it now gets no answer.
  char byte = 0;
  errno = 0;
  const ssize_t n = ::recv(fd, &byte, 1, 0);
  EXPECT_EQ(n, 0) << "errno " << errno;
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string late;
  EXPECT_FALSE(readUntil(fd, "ok", late)) << late;
  ::close(fd);

  // The process ends well before the connection's 30 s keep-alive would have run out.
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (backend.running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(backend.running());
  removeTree(dir);
}

}  // namespace
}  // namespace corvanta::testing

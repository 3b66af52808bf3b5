// A program that starts peers (a bench, a test run) must not leave them running when it ends by
// a signal: handled SIGINT and SIGTERM stop them, and a starter killed outright takes them along.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/peer_process.h"

namespace corvanta {
namespace {

// Gone, or a zombie that nobody has reaped yet: either way no longer running.
bool ended(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidField;
  std::string name;
  std::string state;
  stat >> pidField >> name >> state;
  return !stat || state == "Z" || state == "X";
}

// The program a process runs (the first word of its command line).
std::string commandOf(pid_t pid) {
  std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
  std::string first;
  std::getline(cmdline, first, '\0');
  return first;
}

TEST(PeerProcessStop, PeersEndWithTheProgramThatStartedThemEvenWhenItEndsByASignal) {
  struct Case {
    const char* name;
    int signal;
    bool handlerInstalled;
  };
  const Case cases[] = {
      {"SIGTERM with the handler", SIGTERM, true},
      {"SIGINT with the handler", SIGINT, true},
      {"SIGKILL, no chance to stop them", SIGKILL, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int pids[2];
    ASSERT_EQ(::pipe(pids), 0);
    const pid_t starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
      ::close(pids[0]);
      if (c.handlerInstalled) testing::stopPeersOnSignals();
      testing::PeerProcess peer({"sleep", "600"}, {}, "/dev/null");
      const pid_t peerPid = peer.pid();
      if (::write(pids[1], &peerPid, sizeof peerPid) != sizeof peerPid) ::_exit(3);
      for (;;) ::pause();
    }
    ::close(pids[1]);
    pid_t peerPid = -1;
    ASSERT_EQ(::read(pids[0], &peerPid, sizeof peerPid), static_cast<ssize_t>(sizeof peerPid));
    ::close(pids[0]);
    ASSERT_GT(peerPid, 0);
    // Signalled only once the peer runs its program, past every step of its start.
    const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (commandOf(peerPid) != "sleep" && std::chrono::steady_clock::now() < started) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(commandOf(peerPid), "sleep");

    ASSERT_EQ(::kill(starter, c.signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(starter, &status, 0), starter);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ended(peerPid) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended(peerPid)) << "the peer " << peerPid << " outlived its starter";
    if (!ended(peerPid)) ::kill(peerPid, SIGKILL);
  }
}

}  // namespace
}  // namespace corvanta

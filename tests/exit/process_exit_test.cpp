// A host may return from main while the library is busy: sign-in done, a profile read and the
// token stream still running on the pools and the transport. Each run is a process of its own
// (tests/exit/exiting_host.c) against the Authentication emulator and the test backend; every
// one must end through the exit handlers with status 0, no signal and no sanitizer report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/auth_emulator.h"
#include "tests/support/peer_process.h"
#include "tests/support/suite_set_up.h"
#include "tests/support/test_backend.h"

extern char** environ;

namespace corvanta {
namespace {

using testing::AuthEmulator;
using testing::TestBackend;

constexpr const char* kPassword = "Corvanta!2026";

struct HostRun {
  int status = 0;  // as waitpid answers it
  std::string out;
  std::string err;
};

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string describe(const HostRun& run) {
  std::ostringstream text;
  if (WIFSIGNALED(run.status)) {
    text << "signal " << WTERMSIG(run.status) << " (" << ::strsignal(WTERMSIG(run.status)) << ")";
  } else {
    text << "exit " << WEXITSTATUS(run.status);
  }
  text << "\n--- stderr ---\n" << run.err.substr(0, 4000);
  return text.str();
}

bool sanitizerReported(const std::string& err) {
  for (const char* mark : {"AddressSanitizer", "LeakSanitizer", "ThreadSanitizer", "runtime error:"}) {
    if (err.find(mark) != std::string::npos) return true;
  }
  return false;
}

class ProcessExit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new std::string(testing::makeTempDir("process-exit"));
    setUp.run([] { emulator = AuthEmulator::start().release(); });
  }
  void SetUp() override { ASSERT_TRUE(setUp.ok()) << setUp.failure(); }
  static void TearDownTestSuite() {
    delete emulator;
    emulator = nullptr;
    testing::removeTree(*dir);
    delete dir;
    dir = nullptr;
  }

  // Runs the host `count` times, `atOnce` processes at a time, each with data folders of its own.
  static std::vector<HostRun> runHost(const std::string& baseUrl, const std::string& email,
                                  std::vector<std::string> mode, int count, int atOnce) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    environment.push_back("FIREBASE_AUTH_EMULATOR_HOST=" + emulator->hostAndPort());
    environment.push_back("CORVANTA_FIREBASE_API_KEY=" + emulator->apiKey());

    struct Started {
      pid_t pid;
      int index;
    };
    std::vector<HostRun> runs(static_cast<std::size_t>(count));
    std::vector<Started> running;
    int next = 0;
    // Only our own children are waited for: the peers are children of this process too.
    const auto waitOne = [&] {
      for (;;) {
        for (auto it = running.begin(); it != running.end(); ++it) {
          int status = 0;
          const pid_t ended = ::waitpid(it->pid, &status, WNOHANG);
          if (ended == 0) continue;
          auto& run = runs[static_cast<std::size_t>(it->index)];
          const std::string base = *dir + "/run" + std::to_string(it->index);
          if (ended < 0) {
            ADD_FAILURE() << "waitpid failed for run " << it->index << ": " << std::strerror(errno);
            run.status = -1;
          } else {
            run.status = status;
          }
          run.out = readAll(base + "/out");
          run.err = readAll(base + "/err");
          if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !sanitizerReported(run.err)) testing::removeTree(base);
          running.erase(it);
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    };
    while (next < count || !running.empty()) {
      if (next < count && static_cast<int>(running.size()) < atOnce) {
        const std::string base = *dir + "/run" + std::to_string(next);
        std::filesystem::create_directories(base);
        std::vector<std::string> env = environment;
        env.push_back("XDG_DATA_HOME=" + base + "/data");
        env.push_back("XDG_DOCUMENTS_DIR=" + base + "/documents");
        std::vector<std::string> args = {CORVANTA_EXITING_HOST, baseUrl, email, kPassword};
        args.insert(args.end(), mode.begin(), mode.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, (base + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, (base + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        if (spawned != 0) {
          ADD_FAILURE() << "could not start " << argv[0] << ": " << std::strerror(spawned);
          break;
        }
        running.push_back({pid, next++});
      } else {
        waitOne();
      }
    }
    while (!running.empty()) waitOne();
    return runs;
  }

  static std::string* dir;
  static AuthEmulator* emulator;
  static inline testing::SuiteSetUp setUp;
};

std::string* ProcessExit::dir = nullptr;
AuthEmulator* ProcessExit::emulator = nullptr;

// The host returns at once after starting the two streams, or pauses while the backend is still
// answering the read (its answers come 200 ms late), so that main returns with the request on the
// wire.
TEST_F(ProcessExit, HostReturningWithWorkInFlightEndsWithoutSignal) {
  struct Case {
    const char* name;
    const char* email;
    int backendDelayMs;
    int pauseMs;
  };
  const Case cases[] = {
      {"returns at once", "exit-at-once@example.com", 0, 0},
      {"returns after 50 ms, the backend answering after 200 ms", "exit-late-answer@example.com", 200, 50},
  };
  constexpr int kRuns = 200;
  constexpr int kAtOnce = 8;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto backend = TestBackend::withEmulator(emulator->hostAndPort());
    const auto registered = runHost(backend.baseUrl(), c.email, {"register"}, 1, 1);
    ASSERT_TRUE(WIFEXITED(registered[0].status) && WEXITSTATUS(registered[0].status) == 0)
        << "the sign-up failed: " << describe(registered[0]);
    if (c.backendDelayMs > 0) backend.next({.mode = "delay", .delayMs = c.backendDelayMs, .count = -1});

    const auto runs = runHost(backend.baseUrl(), c.email, {"exit", std::to_string(c.pauseMs)}, kRuns, kAtOnce);
    int signalled = 0;
    int failed = 0;
    int answeredBeforeExit = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const auto& run = runs[i];
      const bool clean = WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0 && !sanitizerReported(run.err);
      if (WIFSIGNALED(run.status)) ++signalled;
      if (!clean) {
        if (++failed <= 3) ADD_FAILURE() << "run " << i << ": " << describe(run);
      }
      if (run.out.find("profile items before exit: 0") == std::string::npos) ++answeredBeforeExit;
    }
    EXPECT_EQ(signalled, 0);
    EXPECT_EQ(failed, 0);
    // The late answers keep the read in flight when main returns, in (nearly) every run.
    if (c.backendDelayMs > 0) {
      EXPECT_LT(answeredBeforeExit, kRuns / 2);
    }
  }
}

}  // namespace
}  // namespace corvanta

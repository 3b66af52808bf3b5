#pragma once
// The benches' peers (the test backend, the Authentication emulator) run on processors of their
// own, as a backend runs on another machine, and the bench's own threads on the others.
//
// Sharing processors, the scheduler put a connection's server thread on the caller's processor
// for some connections and not for others. That alone changed one local GET's time 2.5-fold
// (about 55 against 150 µs on the development machine), connection by connection and run by
// run, so a ratio measured where the threads landed rather than the code. Both sides of every
// ratio meet the same split.
//
//   auto backend = bench::startOnPeerProcessors([] { return TestBackend::withToken("t"); });
//   // from here on, the calling thread and every thread it starts run on the other processors
//
// Call it before the bench starts any thread of its own. With fewer than two processors nothing
// moves. A child process of the bench finds the peers' processors in its environment
// (kPeerProcessorsVariable), so the peers it starts go to the same ones.
//
// The split also makes every network wake-up of a bare side cross processors, which flatters a
// ratio against it; so every goal is measured in both placements. A bench runs its parts with the
// split, then runs itself again with kPlacementVariable set to "shared", where nothing moves and
// the bench and its peers share every processor; each goal line names its placement:
//
//   int main(int argc, char** argv) {
//     const bench::CommandLine self(argc, argv);  // before any flag parser edits argv
//     const int status = runParts();              // goal names end in bench::placementSuffix()
//     return bench::alsoWithPeersSharing(self, status);
//   }
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvanta::bench {

inline constexpr const char* kPeerProcessorsVariable = "CORVANTA_BENCH_PEER_PROCESSORS";
inline constexpr const char* kPlacementVariable = "CORVANTA_BENCH_PLACEMENT";

// Whether this run was asked to leave the peers on the bench's processors.
inline bool peersShareProcessors() {
  const char* placement = std::getenv(kPlacementVariable);
  return placement != nullptr && std::strcmp(placement, "shared") == 0;
}

struct ProcessorSplit {
  cpu_set_t all{};  // every processor the process could use when it started
  cpu_set_t own{};
  cpu_set_t peers{};
  bool split = false;
};

inline std::string processorList(const cpu_set_t& set) {
  std::string list;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    if (!list.empty()) list += ',';
    list += std::to_string(cpu);
  }
  return list;
}

// Computed once per process: the lower half of the processors this process may use for itself,
// the upper half for the peers, unless a parent bench already chose the peers'; no split when the
// peers are to share the processors.
inline const ProcessorSplit& processorSplit() {
  static const ProcessorSplit split = [] {
    ProcessorSplit s;
    cpu_set_t& allowed = s.all;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return s;
    if (peersShareProcessors()) {
      s.own = s.peers = allowed;
      return s;
    }
    if (const char* inherited = std::getenv(kPeerProcessorsVariable)) {
      for (const char* at = inherited; *at;) {
        char* end = nullptr;
        const long cpu = std::strtol(at, &end, 10);
        if (end == at) break;
        if (cpu >= 0 && cpu < CPU_SETSIZE) CPU_SET(static_cast<int>(cpu), &s.peers);
        at = *end == ',' ? end + 1 : end;
      }
      s.own = allowed;
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &s.peers)) CPU_CLR(cpu, &s.own);
      }
    } else {
      const int half = CPU_COUNT(&allowed) / 2;
      int seen = 0;
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        CPU_SET(cpu, seen++ < half ? &s.own : &s.peers);
      }
    }
    s.split = CPU_COUNT(&s.own) > 0 && CPU_COUNT(&s.peers) > 0;
    if (s.split) ::setenv(kPeerProcessorsVariable, processorList(s.peers).c_str(), 1);
    return s;
  }();
  return split;
}

// For the bench's report.
inline std::string processorSplitText() {
  const ProcessorSplit& split = processorSplit();
  if (peersShareProcessors()) return "the bench and its peers share processors " + processorList(split.all);
  if (!split.split) return "the bench and its peers share the processors (fewer than two to split)";
  return "the bench on processors " + processorList(split.own) + ", its peers on " + processorList(split.peers);
}

// Ends every goal's name, so that the two placements' lines stay apart.
inline const char* placementSuffix() {
  return processorSplit().split ? ", peers on their own processors" : ", peers sharing the processors";
}

// The program's own command line, kept as it came (flag parsers edit argv in place).
class CommandLine {
 public:
  CommandLine(int argc, char** argv) : words_(argv, argv + argc) {}
  const std::vector<std::string>& words() const { return words_; }

 private:
  std::vector<std::string> words_;
};

// After a run with the split: runs the program again with its peers sharing the processors, its
// output passing through, and answers the worse of `status` and the second run's (a second run
// that cannot start fails). Without a split (too few processors, or this is the second run) it
// answers `status`. The second run dies with this one.
inline int alsoWithPeersSharing(const CommandLine& self, int status) {
  const ProcessorSplit& split = processorSplit();
  if (!split.split) return status;
  // Made before the fork: the child of a process with threads only calls async-signal-safe
  // functions until it runs the program anew.
  std::vector<char*> argv;
  for (const std::string& word : self.words()) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const std::string shared = std::string(kPlacementVariable) + "=shared";
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.starts_with(std::string(kPlacementVariable) + "=") ||
        text.starts_with(std::string(kPeerProcessorsVariable) + "=")) {
      continue;
    }
    envp.push_back(*entry);
  }
  envp.push_back(const_cast<char*>(shared.c_str()));
  envp.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    std::printf("FAILED: the run with the peers sharing the processors could not start\n");
    return status != 0 ? status : 1;
  }
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    // This thread was moved to the bench's half: the second run starts on every processor.
    ::sched_setaffinity(0, sizeof split.all, &split.all);
    ::execve("/proc/self/exe", argv.data(), envp.data());
    ::_exit(127);
  }
  int childStatus = 0;
  while (::waitpid(child, &childStatus, 0) < 0 && errno == EINTR) {
  }
  const bool childOk = WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0;
  if (!childOk) {
    std::printf("FAILED: the run with the peers sharing the processors ended with status %d\n", childStatus);
  }
  std::fflush(stdout);
  if (status != 0) return status;
  return childOk ? 0 : 1;
}

// Runs `start` with the calling thread on the peers' processors (a process started there keeps
// them), then leaves the calling thread on the bench's own.
template <class Start>
decltype(auto) startOnPeerProcessors(Start&& start) {
  const ProcessorSplit& split = processorSplit();
  struct BackToOwn {
    const ProcessorSplit& split;
    ~BackToOwn() {
      if (split.split) ::sched_setaffinity(0, sizeof split.own, &split.own);
    }
  } back{split};
  if (split.split) ::sched_setaffinity(0, sizeof split.peers, &split.peers);
  return std::forward<Start>(start)();
}

}  // namespace corvanta::bench

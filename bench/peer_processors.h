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
#include <sched.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace corvanta::bench {

inline constexpr const char* kPeerProcessorsVariable = "CORVANTA_BENCH_PEER_PROCESSORS";

struct ProcessorSplit {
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
// the upper half for the peers, unless a parent bench already chose the peers'.
inline const ProcessorSplit& processorSplit() {
  static const ProcessorSplit split = [] {
    ProcessorSplit s;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return s;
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
  if (!split.split) return "the bench and its peers share the processors (fewer than two to split)";
  return "the bench on processors " + processorList(split.own) + ", its peers on " + processorList(split.peers);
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

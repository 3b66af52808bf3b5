// The start and the look-up of a built singleton. Goals: a first start under 50 us; a look-up
// under 200 ns per thread, also with 8 threads looking up one singleton at once, and the total
// of look-ups growing with the threads.
//
// The real start runs once per process, so each repetition of the first-start case runs it in
// a new process of this program (started with kFirstStartChild) that times its own start.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "bench/goal_report.h"
#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/di/container.h"
#include "corvanta/core/di/core_module.h"
#include "corvanta/core/di/dispatcher_type.h"
#include "corvanta/core/di/global_context.h"
#include "corvanta/core/di/setup_di.h"

namespace corvanta {
namespace {

constexpr const char* kFirstStartChild = "--first-start-child";
std::string selfPath = "/proc/self/exe";

// In the child: the one real start of this process, timed; prints seconds.
int firstStartChild() {
  auto start = std::chrono::steady_clock::now();
  SetupDi::shared().initContainer();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.9f\n", seconds);
  return 0;
}

void BM_FirstStart(benchmark::State& state) {
  for (auto _ : state) {
    std::string command = "'" + selfPath + "' " + kFirstStartChild;
    FILE* child = popen(command.c_str(), "r");
    double seconds = -1;
    bool read = child && std::fscanf(child, "%lf", &seconds) == 1;
    if (child) pclose(child);
    if (!read || seconds < 0) {
      state.SkipWithError("the first-start child gave no figure");
      return;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_FirstStart)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same work as the start (set-up lock, new container, the module lists, filling the
// registry), repeatable in one process. The container's destruction is not counted.
void BM_InitContainerSteps(benchmark::State& state) {
  for (auto _ : state) {
    std::lock_guard lock(GlobalContext::setupLock());
    auto* container = new Container();
    container->loadModules(appModules());
    benchmark::DoNotOptimize(container);
    state.PauseTiming();
    delete container;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InitContainerSteps)->Unit(benchmark::kMicrosecond);

Container& startedContainer() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!GlobalContext::getOrNull()) SetupDi::shared().initContainer();
  });
  return GlobalContext::get();
}

// Every thread looks up the one built "io" dispatcher.
void BM_LookUpBuiltSingleton(benchmark::State& state) {
  Container& container = startedContainer();
  const std::string io = qualifierOf(DispatcherType::IO);
  container.get<Dispatcher>(io);  // built before the timing
  for (auto _ : state) {
    benchmark::DoNotOptimize(container.get<Dispatcher>(io));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookUpBuiltSingleton)->ThreadRange(1, 8)->UseRealTime();

void printGoals(const bench::GoalReporter& reporter) {
  if (auto start = reporter.seconds("BM_FirstStart/iterations:1/manual_time")) {
    bench::GoalReporter::valueGoal("first start", *start, 50, "us", 1e6);
  }
  double single = 0;
  for (int threads : {1, 2, 4, 8}) {
    auto lookUp = reporter.seconds("BM_LookUpBuiltSingleton/real_time/threads:" + std::to_string(threads));
    if (!lookUp) continue;
    // The reported time is wall time over the look-ups of all threads together: one thread's
    // look-up takes `threads` times that.
    bench::Spread perThread = *lookUp;
    perThread.median *= threads;
    perThread.low *= threads;
    perThread.high *= threads;
    bench::GoalReporter::valueGoal("look-up per thread at " + std::to_string(threads) + " threads", perThread, 200,
                                   "ns", 1e9);
    double total = 1.0 / lookUp->median;
    if (threads == 1) single = total;
    std::printf("  look-ups per second, all threads together: %.1f M%s\n", total / 1e6,
                threads == 1 || single <= 0 ? "" : total > single ? " (more than one thread)" : " (NOT more than one thread)");
  }
}

}  // namespace
}  // namespace corvanta

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], corvanta::kFirstStartChild) == 0) return corvanta::firstStartChild();
  char resolved[4096];
  ssize_t length = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
  if (length > 0) corvanta::selfPath.assign(resolved, static_cast<std::size_t>(length));
  corvanta::bench::GoalReporter reporter;
  if (!corvanta::bench::run(argc, argv, reporter)) return 1;
  corvanta::printGoals(reporter);
  return 0;
}

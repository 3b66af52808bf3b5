// The start and the look-up of a built singleton. Goals: a start under 50 µs, a look-up under
// 200 ns.
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>

#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/di/container.h"
#include "corvanta/core/di/core_module.h"
#include "corvanta/core/di/dispatcher_type.h"
#include "corvanta/core/di/global_context.h"
#include "corvanta/core/di/setup_di.h"

namespace corvanta {
namespace {

// The real start runs once per process: one sample.
void BM_InitContainer(benchmark::State& state) {
  for (auto _ : state) {
    SetupDi::shared().initContainer();
  }
}
BENCHMARK(BM_InitContainer)->Iterations(1)->Unit(benchmark::kMicrosecond);

// The same work as the start (set-up lock, new container, the module lists, filling the
// registry), repeatable. The containers are leaked like the real one, so their destruction
// is not counted.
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

void BM_LookUpBuiltSingletonWithQualifier(benchmark::State& state) {
  if (!GlobalContext::getOrNull()) SetupDi::shared().initContainer();
  Container& container = GlobalContext::get();
  const std::string io = qualifierOf(DispatcherType::IO);
  container.get<Dispatcher>(io);  // built before the timing
  for (auto _ : state) {
    benchmark::DoNotOptimize(container.get<Dispatcher>(io));
  }
}
BENCHMARK(BM_LookUpBuiltSingletonWithQualifier);

struct Service {
  int value = 1;
};

void BM_LookUpBuiltSingleton(benchmark::State& state) {
  auto m = std::make_shared<Module>();
  m->single<Service>([](Scope&) { return std::make_shared<Service>(); });
  Container container;
  container.loadModules(appModules());
  container.loadModules({m});
  container.get<Service>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(container.get<Service>());
  }
}
BENCHMARK(BM_LookUpBuiltSingleton);

}  // namespace
}  // namespace corvanta

BENCHMARK_MAIN();

// Reading a stream property from the host, again and again: each read answers the one handle of
// the library's stream, so a read costs the same however many came before and keeps no memory.
// Goals, from the medians of 7 runs, each on a new receiver:
//   time per read over 1,000,000 reads / over the first 100,000 of them <= 1.5 (reads stay linear);
//   resident memory grown over 1,000,000 reads <= 1 MiB (flat).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CVSDK/CVSDK.h"
#include "corvanta/data/core/datastore/data_store_api_impl.h"
#include "corvanta/data/core/datastore/data_store_setup.h"
#include "corvanta/host/bridge.h"
#include "corvanta/host/exports/storage_export.h"

namespace corvanta {
namespace {

constexpr long kFirstReads = 100000;
constexpr long kReads = 1000000;

std::vector<double> timeRatios;
std::vector<double> grownBytes;

std::size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The file is never touched: reading the property does not collect the stream.
std::shared_ptr<PreferencesStore> store() {
  static auto s = getDataStore([] { return std::string("/nonexistent/bench.preferences_pb"); });
  return s;
}

void BM_SettingsPropertyReads(benchmark::State& state) {
  for (auto _ : state) {
    std::shared_ptr<DataStoreApi> api = std::make_shared<DataStoreApiImpl>(store());
    host::Any receiver = host::toHost(api);
    CVSDKObject* first = CVSDKDataStoreApi_settings(receiver.get());
    const std::size_t before = residentBytes();
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long different = 0;
    for (long i = 0; i < kFirstReads; ++i) different += CVSDKDataStoreApi_settings(receiver.get()) != first;
    const auto afterFirst = Clock::now();
    for (long i = kFirstReads; i < kReads; ++i) different += CVSDKDataStoreApi_settings(receiver.get()) != first;
    const auto end = Clock::now();
    if (different != 0) state.SkipWithError("a read answered another handle");
    const double perReadFirst = std::chrono::duration<double>(afterFirst - start).count() / kFirstReads;
    const double perReadAll = std::chrono::duration<double>(end - start).count() / kReads;
    timeRatios.push_back(perReadAll / perReadFirst);
    grownBytes.push_back(static_cast<double>(residentBytes()) - static_cast<double>(before));
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}
BENCHMARK(BM_SettingsPropertyReads)->Iterations(1)->Repetitions(7)->UseManualTime()->Unit(benchmark::kMillisecond);

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void printGoal(const char* what, const std::vector<double>& values, double goal, const char* unit) {
  if (values.empty()) return;
  const double m = median(values);
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  std::printf("%s = %.3f%s (goal <= %.1f%s), spread %.3f..%.3f over %zu runs: %s\n", what, m, unit, goal, unit, *low,
              *high, values.size(), m <= goal ? "met" : "NOT met");
}

}  // namespace
}  // namespace corvanta

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using namespace corvanta;
  printGoal("time per read over 1,000,000 reads / over the first 100,000", timeRatios, 1.5, "");
  std::vector<double> mib;
  for (double b : grownBytes) mib.push_back(b / (1024.0 * 1024.0));
  printGoal("resident memory grown over 1,000,000 reads", mib, 1.0, " MiB");
  return 0;
}

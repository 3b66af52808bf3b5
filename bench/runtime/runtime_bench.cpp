// Costs of the async runtime next to bare Asio:
// - one dispatcher hop (a task moving between two one-thread pools) against a bare asio::post
//   chain doing the same hops;
// - one flow item through the buffered dispatcher switch (flowOn) against one bare asio::post
//   per item from the producing pool to the collecting pool;
// - 10,000 tasks suspended on external completions: threads of the process and heap per task.
// The ratios (runtime / bare Asio; goal <= 1.5) and the suspended-task figures are printed
// after the table.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <new>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corvanta/core/coroutines/coroutines.h"

// Heap in use, counted by the program's own operator new/delete (every coroutine frame, job,
// wait and queued handler goes through them, whichever thread allocates).
namespace {
std::atomic<long long> heapInUse{0};
}

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block) throw std::bad_alloc();
  heapInUse.fetch_add(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
  return block;
}
void operator delete(void* block) noexcept {
  if (!block) return;
  heapInUse.fetch_sub(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace {

using namespace corvanta;

constexpr int kHops = 1000;
constexpr int kItems = 10000;
constexpr int kSuspendedTasks = 10000;
// The ratios use each side's fastest repetition: thread wake-ups on a busy machine add noise
// that has nothing to do with the runtime.
constexpr int kRepetitions = 5;

// ---- dispatcher hop ---------------------------------------------------------------------------

Task<void> pingPong(std::shared_ptr<Dispatcher> a, std::shared_ptr<Dispatcher> b, int hops) {
  for (int i = 0; i < hops; i += 2) {
    co_await switchTo(b);
    co_await switchTo(a);
  }
}

void Hop_Runtime(benchmark::State& state) {
  auto a = std::make_shared<ThreadPoolDispatcher>("a", 1);
  auto b = std::make_shared<ThreadPoolDispatcher>("b", 1);
  runBlocking(withContext(a, pingPong(a, b, 2)));  // warm both pools
  for (auto _ : state) runBlocking(withContext(a, pingPong(a, b, kHops)));
  state.SetItemsProcessed(state.iterations() * kHops);
}
BENCHMARK(Hop_Runtime)->UseRealTime()->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);

// A signal the benchmark thread waits on, as runBlocking waits for its task.
class Done {
 public:
  void set() {
    std::lock_guard lock(mutex_);
    done_ = true;
    condition_.notify_one();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [this] { return done_; });
    done_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool done_ = false;
};

struct BarePingPong {
  asio::thread_pool a{1};
  asio::thread_pool b{1};
  Done done;

  void hop(int left, bool toB) {
    if (left == 0) {
      done.set();
      return;
    }
    auto next = [this, left, toB] { hop(left - 1, !toB); };
    if (toB) {
      asio::post(b, next);
    } else {
      asio::post(a, next);
    }
  }
};

void Hop_AsioPost(benchmark::State& state) {
  BarePingPong bare;
  asio::post(bare.a, [&bare] { bare.hop(2, true); });
  bare.done.wait();
  for (auto _ : state) {
    asio::post(bare.a, [&bare] { bare.hop(kHops, true); });
    bare.done.wait();
  }
  state.SetItemsProcessed(state.iterations() * kHops);
}
BENCHMARK(Hop_AsioPost)->UseRealTime()->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);

// ---- one flow item through flowOn ------------------------------------------------------------

Task<void> produceNumbers(FlowCollector<int> out, int count) {
  for (int i = 0; i < count; ++i) co_await out.emit(i);
}

Task<void> sumOnA(std::shared_ptr<Dispatcher> producer, int count, long* sum) {
  Flow<int> numbers([count](FlowCollector<int> out) { return produceNumbers(out, count); });
  auto add = [sum](int value) { *sum += value; };
  co_await numbers.flowOn(producer).collect(add);
}

void FlowItem_Runtime(benchmark::State& state) {
  auto a = std::make_shared<ThreadPoolDispatcher>("a", 1);
  auto b = std::make_shared<ThreadPoolDispatcher>("b", 1);
  long sum = 0;
  for (auto _ : state) {
    sum = 0;
    runBlocking(withContext(a, sumOnA(b, kItems, &sum)));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(FlowItem_Runtime)->UseRealTime()->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);

void FlowItem_AsioPost(benchmark::State& state) {
  asio::thread_pool a(1);
  asio::thread_pool b(1);
  Done done;
  long sum = 0;
  for (auto _ : state) {
    sum = 0;
    asio::post(b, [&] {
      for (int i = 0; i < kItems; ++i) {
        asio::post(a, [&sum, &done, i] {
          sum += i;
          if (i == kItems - 1) done.set();
        });
      }
    });
    done.wait();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(FlowItem_AsioPost)->UseRealTime()->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);

// ---- 10,000 tasks suspended on external completions -------------------------------------------

// A field of /proc/self/status ("Threads:", "VmRSS:" in kB).
long statusField(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == field) {
      long value = 0;
      status >> value;
      return value;
    }
  }
  return -1;
}

struct Pending {
  std::mutex mutex;
  std::vector<Completion<int>> completions;
};

Task<void> waitExternal(Pending* pending, std::atomic<int>* finished) {
  auto start = [pending](Completion<int> done) {
    std::lock_guard lock(pending->mutex);
    pending->completions.push_back(done);
  };
  int value = co_await suspendCancellable<int>(start);
  benchmark::DoNotOptimize(value);
  ++*finished;
}

std::map<std::string, double> suspendedFigures;

void SuspendedTasks(benchmark::State& state) {
  // Pools are made before measuring: they are the process's fixed cost, not the tasks'.
  Dispatchers::io();
  Dispatchers::defaultDispatcher();
  for (auto _ : state) {
    Pending pending;
    pending.completions.reserve(kSuspendedTasks);
    std::atomic<int> finished{0};
    std::vector<std::shared_ptr<Job>> jobs;
    jobs.reserve(kSuspendedTasks);
    long threadsBefore = statusField("Threads:");
    long rssBefore = statusField("VmRSS:");
    long long heapBefore = heapInUse.load();
    for (int i = 0; i < kSuspendedTasks; ++i) jobs.push_back(launch(Dispatchers::io(), waitExternal(&pending, &finished)));
    for (;;) {
      {
        std::lock_guard lock(pending.mutex);
        if (pending.completions.size() == static_cast<std::size_t>(kSuspendedTasks)) break;
      }
      std::this_thread::yield();
    }
    long long heapAfter = heapInUse.load();
    long rssAfter = statusField("VmRSS:");
    long threadsAfter = statusField("Threads:");
    suspendedFigures["bytes_per_task"] = static_cast<double>(heapAfter - heapBefore) / kSuspendedTasks;
    suspendedFigures["rss_bytes_per_task"] = static_cast<double>(rssAfter - rssBefore) * 1024.0 / kSuspendedTasks;
    suspendedFigures["threads"] = static_cast<double>(threadsAfter);
    suspendedFigures["threads_added"] = static_cast<double>(threadsAfter - threadsBefore);
    for (const auto& [name, value] : suspendedFigures) state.counters[name] = value;

    std::thread answers([&pending] {
      for (auto& done : pending.completions) done.resume(1);
    });
    answers.join();
    while (finished.load() != kSuspendedTasks) std::this_thread::yield();
  }
}
BENCHMARK(SuspendedTasks)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Keeps each benchmark's fastest real time per iteration, for the ratios.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.error_occurred) continue;
      // With --benchmark_report_aggregates_only only the aggregates arrive: use the median then.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times.emplace(run.run_name.function_name, run.GetAdjustedRealTime());
        continue;
      }
      if (run.run_type != Run::RT_Iteration) continue;
      auto [entry, added] = times.emplace(run.run_name.function_name, run.GetAdjustedRealTime());
      if (!added && run.GetAdjustedRealTime() < entry->second) entry->second = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

void printRatio(const RecordingReporter& reporter, const std::string& ours, const std::string& bare) {
  auto a = reporter.times.find(ours);
  auto b = reporter.times.find(bare);
  if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
  std::printf("%-18s runtime/asio::post = %.2f (goal <= 1.5)\n", ours.c_str(), a->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n");
  printRatio(reporter, "Hop_Runtime", "Hop_AsioPost");
  printRatio(reporter, "FlowItem_Runtime", "FlowItem_AsioPost");
  if (!suspendedFigures.empty()) {
    std::printf("%d suspended tasks: %.0f threads in the process (%+.0f while suspended; io pool %zu, default "
                "pool %zu); heap %.0f bytes each, resident memory %.0f bytes each (goal < 4096)\n",
                kSuspendedTasks, suspendedFigures["threads"], suspendedFigures["threads_added"],
                Dispatchers::ioThreadCount(), Dispatchers::defaultThreadCount(), suspendedFigures["bytes_per_task"],
                suspendedFigures["rss_bytes_per_task"]);
  }
  return 0;
}

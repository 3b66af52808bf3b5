// Costs of the async runtime, each beside its baseline where it has one:
// - one dispatcher hop (a task moving between two one-thread pools) against a bare asio::post
//   chain doing the same hops; goal <= 1.5;
// - one flow item through flowOn (pool to pool) against one bare asio::post per item from the
//   producing pool to the collecting pool, at 10,000 and 100,000 items; goal <= 1.5;
// - collections of the host streams' shape (a flow through flowOn waiting on an outside answer)
//   as children of one supervisor scope, 1k / 10k / 100k at once: start and end per child;
//   goal: per child at 10k within 2x of 1k;
// - collectors of one state flow, 1k / 10k / 100k: start per collector, one change's fan-out per
//   collector and heap per collector; goals: flat within 2x from 1k to 100k, under 4 KiB each;
// - 10,000 tasks suspended on outside answers: threads of the process and heap per task.
// Heap figures are the whole heap in use (mallinfo2: every arena and mapped block).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/goal_report.h"
#include "corvanta/core/coroutines/coroutines.h"

namespace {

using namespace corvanta;

constexpr int kHops = 1000;
constexpr int kSuspendedTasks = 10000;
const std::vector<std::int64_t> kPopulations = {1000, 10000, 100000};

double heapInUse() {
  struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// A field of /proc/self/status ("Threads:").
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

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
BENCHMARK(Hop_Runtime)->UseRealTime()->Unit(benchmark::kMicrosecond);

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
BENCHMARK(Hop_AsioPost)->UseRealTime()->Unit(benchmark::kMicrosecond);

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
  const int items = static_cast<int>(state.range(0));
  auto a = std::make_shared<ThreadPoolDispatcher>("a", 1);
  auto b = std::make_shared<ThreadPoolDispatcher>("b", 1);
  long sum = 0;
  for (auto _ : state) {
    sum = 0;
    runBlocking(withContext(a, sumOnA(b, items, &sum)));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(FlowItem_Runtime)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same items, summed on pool a as bare handlers that pool b posts one by one; the benchmark
// thread waits for the last, as runBlocking does.
void FlowItem_AsioPost(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  asio::thread_pool a(1);
  asio::thread_pool b(1);
  Done done;
  long sum = 0;
  for (auto _ : state) {
    sum = 0;
    asio::post(b, [&] {
      for (int i = 0; i < items; ++i) {
        asio::post(a, [&sum, &done, i, items] {
          sum += i;
          if (i == items - 1) done.set();
        });
      }
    });
    done.wait();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(FlowItem_AsioPost)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// ---- outside answers ------------------------------------------------------------------------------

// Waits that an outside party answers later, all at once.
class Answers {
 public:
  Task<int> wait() { return waitOn(this); }
  std::size_t pending() {
    std::lock_guard lock(mutex_);
    return completions_.size();
  }
  void answerAll() {
    std::vector<Completion<int>> completions;
    {
      std::lock_guard lock(mutex_);
      completions.swap(completions_);
    }
    for (auto& done : completions) done.resume(1);
  }
  void reserve(std::size_t count) { completions_.reserve(count); }

 private:
  static Task<int> waitOn(Answers* self) {
    auto start = [self](Completion<int> done) {
      std::lock_guard lock(self->mutex_);
      self->completions_.push_back(std::move(done));
    };
    co_return co_await suspendCancellable<int>(start);
  }
  std::mutex mutex_;
  std::vector<Completion<int>> completions_;
};

void waitUntil(const std::function<bool()>& condition) {
  while (!condition()) std::this_thread::yield();
}

// ---- children of one scope, in the host streams' shape ---------------------------------------------

Task<void> answerThenEmit(FlowCollector<int> out, Answers* answers) { co_await out.emit(co_await answers->wait()); }

Task<void> hostCollection(Answers* answers, std::atomic<long>* ended) {
  Flow<int> body([answers](FlowCollector<int> out) { return answerThenEmit(out, answers); });
  auto count = [ended](int) { ended->fetch_add(1, std::memory_order_relaxed); };
  co_await body.flowOn(Dispatchers::io()).collect(count);
}

void ScopeChildren(benchmark::State& state) {
  const auto children = static_cast<std::size_t>(state.range(0));
  SupervisorScope scope(Dispatchers::defaultDispatcher());
  for (auto _ : state) {
    Answers answers;
    answers.reserve(children);
    std::atomic<long> ended{0};
    std::vector<std::shared_ptr<Job>> jobs;
    jobs.reserve(children);
    auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < children; ++i) jobs.push_back(scope.launch(hostCollection(&answers, &ended)));
    waitUntil([&] { return answers.pending() == children; });
    double started = secondsSince(start);

    auto endStart = std::chrono::steady_clock::now();
    answers.answerAll();
    waitUntil([&] { return static_cast<std::size_t>(ended.load()) == children; });
    for (auto& job : jobs) waitUntil([&] { return job->isCompleted(); });
    double endedIn = secondsSince(endStart);
    state.SetIterationTime(started + endedIn);
    state.counters["start_ns_per_child"] = started * 1e9 / static_cast<double>(children);
    state.counters["end_ns_per_child"] = endedIn * 1e9 / static_cast<double>(children);
  }
}
BENCHMARK(ScopeChildren)->ArgsProduct({kPopulations})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- collectors of one state flow ---------------------------------------------------------------

struct Tally {
  std::atomic<long> values{0};
};

Task<void> collectState(StateFlow<int> flow, Tally* tally) {
  auto count = [tally](int) { tally->values.fetch_add(1, std::memory_order_relaxed); };
  co_await flow.collect(count);
}

void StateCollectors(benchmark::State& state) {
  const auto collectors = static_cast<long>(state.range(0));
  for (auto _ : state) {
    MutableStateFlow<int> settings(0);
    Tally tally;
    std::vector<std::shared_ptr<Job>> jobs;
    jobs.reserve(static_cast<std::size_t>(collectors));
    double heapBefore = heapInUse();
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < collectors; ++i) {
      jobs.push_back(launch(Dispatchers::defaultDispatcher(), collectState(settings.asStateFlow(), &tally)));
    }
    waitUntil([&] { return tally.values.load() == collectors; });
    double started = secondsSince(start);
    // Every collector has its first value and is (about to be) waiting for a change.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    double heapAfter = heapInUse();

    auto fanStart = std::chrono::steady_clock::now();
    settings.setValue(1);
    waitUntil([&] { return tally.values.load() == 2 * collectors; });
    double fannedOut = secondsSince(fanStart);

    for (auto& job : jobs) job->cancel();
    for (auto& job : jobs) waitUntil([&] { return job->isCompleted(); });
    state.SetIterationTime(started + fannedOut);
    state.counters["start_ns_per_collector"] = started * 1e9 / static_cast<double>(collectors);
    state.counters["change_ns_per_collector"] = fannedOut * 1e9 / static_cast<double>(collectors);
    state.counters["heap_bytes_per_collector"] = (heapAfter - heapBefore) / static_cast<double>(collectors);
  }
}
BENCHMARK(StateCollectors)->ArgsProduct({kPopulations})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- 10,000 tasks suspended on outside answers ---------------------------------------------------

Task<void> waitExternal(Answers* answers, std::atomic<int>* finished) {
  int value = co_await answers->wait();
  benchmark::DoNotOptimize(value);
  finished->fetch_add(1);
}

void SuspendedTasks(benchmark::State& state) {
  // Pools are made before measuring: they are the process's fixed cost, not the tasks'.
  Dispatchers::io();
  Dispatchers::defaultDispatcher();
  for (auto _ : state) {
    Answers answers;
    answers.reserve(kSuspendedTasks);
    std::atomic<int> finished{0};
    std::vector<std::shared_ptr<Job>> jobs;
    jobs.reserve(kSuspendedTasks);
    long threadsBefore = statusField("Threads:");
    double heapBefore = heapInUse();
    for (int i = 0; i < kSuspendedTasks; ++i) jobs.push_back(launch(Dispatchers::io(), waitExternal(&answers, &finished)));
    waitUntil([&] { return answers.pending() == kSuspendedTasks; });
    double heapAfter = heapInUse();
    long threadsAfter = statusField("Threads:");
    state.counters["heap_bytes_per_task"] = (heapAfter - heapBefore) / kSuspendedTasks;
    state.counters["threads"] = static_cast<double>(threadsAfter);
    state.counters["threads_added"] = static_cast<double>(threadsAfter - threadsBefore);
    answers.answerAll();
    waitUntil([&] { return finished.load() == kSuspendedTasks; });
  }
}
BENCHMARK(SuspendedTasks)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

std::string withArg(const char* name, std::int64_t arg) { return std::string(name) + "/" + std::to_string(arg); }

// Per-unit figure at `large` over the same at 1k, from the medians of the counter.
void flatGoal(const bench::GoalReporter& reporter, const char* benchmarkName, const char* counter,
              const char* what, std::int64_t large) {
  auto small = reporter.counter(withArg(benchmarkName, 1000) + "/iterations:1/manual_time", counter);
  auto big = reporter.counter(withArg(benchmarkName, large) + "/iterations:1/manual_time", counter);
  if (!small || !big || small->median <= 0) return;
  std::printf("%s at %lldk / at 1k = %.2f (goal <= 2.00)\n", what, static_cast<long long>(large / 1000),
              big->median / small->median);
  std::printf("  median of %zu interleaved repetitions; %.0f ns (quartiles %.0f-%.0f) at %lldk, %.0f ns "
              "(quartiles %.0f-%.0f) at 1k\n",
              big->count, big->median, big->low, big->high, static_cast<long long>(large / 1000), small->median,
              small->low, small->high);
}

void printTable(const bench::GoalReporter& reporter) {
  std::printf("\n%-8s %18s %18s %22s %22s %20s\n", "count", "child start ns", "child end ns", "collector start ns",
              "change ns/collector", "heap B/collector");
  for (auto n : kPopulations) {
    auto figure = [&](const char* name, const char* counter) {
      auto s = reporter.counter(withArg(name, n) + "/iterations:1/manual_time", counter);
      return s ? s->median : -1.0;
    };
    std::printf("%-8lld %18.0f %18.0f %22.0f %22.0f %20.0f\n", static_cast<long long>(n),
                figure("ScopeChildren", "start_ns_per_child"), figure("ScopeChildren", "end_ns_per_child"),
                figure("StateCollectors", "start_ns_per_collector"), figure("StateCollectors", "change_ns_per_collector"),
                figure("StateCollectors", "heap_bytes_per_collector"));
  }
  std::printf("(medians of the interleaved repetitions; -1: not run)\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  bench::GoalReporter reporter;
  if (!bench::run(argc, argv, reporter)) return 1;
  reporter.ratioGoal("dispatcher hop / asio::post", "Hop_Runtime/real_time", "Hop_AsioPost/real_time", 1.5);
  for (auto items : {10000, 100000}) {
    reporter.ratioGoal("flowOn item / asio::post at " + std::to_string(items) + " items",
                       withArg("FlowItem_Runtime", items) + "/real_time",
                       withArg("FlowItem_AsioPost", items) + "/real_time", 1.5);
  }
  printTable(reporter);
  flatGoal(reporter, "ScopeChildren", "start_ns_per_child", "scope child start", 10000);
  flatGoal(reporter, "ScopeChildren", "end_ns_per_child", "scope child end", 10000);
  flatGoal(reporter, "StateCollectors", "start_ns_per_collector", "state collector start", 100000);
  flatGoal(reporter, "StateCollectors", "change_ns_per_collector", "state change fan-out per collector", 100000);
  if (auto heap = reporter.counter("StateCollectors/100000/iterations:1/manual_time", "heap_bytes_per_collector")) {
    bench::GoalReporter::valueGoal("heap per state collector at 100k", *heap, 4096, "bytes");
  }
  if (auto heap = reporter.counter("SuspendedTasks/iterations:1/real_time", "heap_bytes_per_task")) {
    bench::GoalReporter::valueGoal("heap per suspended task", *heap, 4096, "bytes");
    if (auto threads = reporter.counter("SuspendedTasks/iterations:1/real_time", "threads_added")) {
      std::printf("  threads added while %d tasks are suspended: %.0f (io pool %zu, default pool %zu)\n",
                  kSuspendedTasks, threads->median, Dispatchers::ioThreadCount(), Dispatchers::defaultThreadCount());
    }
  }
  return 0;
}

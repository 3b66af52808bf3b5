// The HTTP client against bare libcurl, both talking to the local test backend:
//   one GET of "user" through the client / the same GET with the same headers on a reused
//   easy handle (and, for the record, the transport alone against the same);
//   64 concurrent GETs through the client on one event loop / 64 bare transfers on one multi
//   handle on one thread (and, for the record, the same 64 launched on the I/O pool).
// Repetitions run interleaved; each ratio is taken from the medians of the repetitions. The
// client's request log (always on, on standard error) goes to /dev/null while the benchmarks run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bench/ready_auth_api.h"
#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/data/core/network/http_client.h"
#include "corvanta/models/remote/user/user_response.h"
#include "corvanta/platform/device/get_platform.h"
#include "support/test_backend.h"

namespace corvanta {
namespace {

constexpr const char* kToken = "bench-token";
constexpr int kConcurrent = 64;

struct UserRoute {
  static constexpr std::string_view kPath = "user";
};

testing::TestBackend* startedBackend = nullptr;

testing::TestBackend& backend() {
  static auto* instance = startedBackend = [] {
    auto* b = new testing::TestBackend(testing::TestBackend::withToken(kToken, 512));
    HttpClient client(b->baseUrl(), std::make_shared<bench::ReadyAuthApi>(kToken));
    runBlocking(client.post<UserResponse>(UserRoute{}));
    return b;
  }();
  return *instance;
}

std::shared_ptr<HttpClient> client() {
  static auto instance = std::make_shared<HttpClient>(backend().baseUrl(), std::make_shared<bench::ReadyAuthApi>(kToken));
  return instance;
}

// The transport-alone cases' request: the token and the content type.
TransportRequest userRequest() {
  TransportRequest request;
  request.url = backend().baseUrl() + "/user";
  request.headers = {{"Authorization", kToken}, {"Accept", "application/json"}};
  return request;
}

size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The headers the client sends, on a bare handle.
curl_slist* clientHeaders() {
  const std::vector<std::string> lines = {"Authorization: " + std::string(kToken),
                                          "Accept-Language: " + getPlatform()->langTag(),
                                          "Accept: application/json",
                                          "Accept-Charset: UTF-8",
                                          "User-Agent: CorvantaSDK HttpClient",
                                          "Content-Length: 0",
                                          "Content-Type: application/json",
                                          "Expect:"};
  curl_slist* list = nullptr;
  for (const auto& line : lines) list = curl_slist_append(list, line.c_str());
  return list;
}

struct BareHandle {
  BareHandle() : easy(curl_easy_init()), headers(clientHeaders()) {
    const std::string url = backend().baseUrl() + "/user";
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  }
  ~BareHandle() {
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
  CURL* easy;
  curl_slist* headers;
  std::string body;
};

void BM_ClientGet(benchmark::State& state) {
  auto api = client();
  for (auto _ : state) {
    UserResponse answer = runBlocking(api->get<UserResponse>(UserRoute{}));
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_ClientGet)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_TransportGet(benchmark::State& state) {
  const TransportRequest request = userRequest();
  auto transport = HttpTransport::shared();
  for (auto _ : state) {
    TransportResponse answer = runBlocking(transport->send(request));
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_TransportGet)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BareCurlGet(benchmark::State& state) {
  BareHandle handle;
  for (auto _ : state) {
    handle.body.clear();
    long status = 0;
    if (curl_easy_perform(handle.easy) != CURLE_OK) state.SkipWithError("bare request failed");
    curl_easy_getinfo(handle.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) state.SkipWithError("bare request not answered 200");
    benchmark::DoNotOptimize(handle.body);
  }
}
BENCHMARK(BM_BareCurlGet)->UseRealTime()->Unit(benchmark::kMicrosecond);

// 64 requests at once. On one event loop (the goal's case, like the bare side's one thread with
// one multi handle): 64 tasks on the caller's runBlocking loop, whose sockets that loop drives.
// On the I/O pool (for the record): 64 tasks launched there, as a host's calls on several threads.
struct Batch {
  std::mutex mutex;
  std::condition_variable done;
  int remaining = 0;
  int failed = 0;
  std::optional<Completion<void>> allDone;  // the one-loop case's waiting task
};

void countOne(Batch* batch, bool ok) {
  std::optional<Completion<void>> wake;
  {
    std::lock_guard lock(batch->mutex);
    if (!ok) ++batch->failed;
    if (--batch->remaining > 0) return;
    batch->done.notify_one();
    wake = batch->allDone;
  }
  if (wake) wake->resume();
}

Task<void> fetchInto(std::shared_ptr<HttpClient> api, Batch* batch) {
  bool ok = true;
  try {
    co_await api->get<UserResponse>(UserRoute{});
  } catch (...) {
    ok = false;
  }
  countOne(batch, ok);
}

Task<void> sendInto(std::shared_ptr<HttpTransport> transport, TransportRequest request, Batch* batch) {
  bool ok = true;
  try {
    ok = (co_await transport->send(std::move(request))).status == 200;
  } catch (...) {
    ok = false;
  }
  countOne(batch, ok);
}

// Starts every task on this task's own loop, then waits until the last has counted itself.
template <class MakeTask>
Task<void> allOnThisLoop(Batch* batch, MakeTask make) {
  CoroutineContext context = co_await currentContext();
  auto start = [&](Completion<void> done) {
    batch->allDone = done;
    for (int i = 0; i < kConcurrent; ++i) launch(context.dispatcher, make(), context.job);
  };
  co_await suspendCancellable<void>(start);
}

template <class MakeTask>
void runBatches(benchmark::State& state, bool onOneLoop, MakeTask make) {
  for (auto _ : state) {
    Batch batch;
    batch.remaining = kConcurrent;
    if (onOneLoop) {
      runBlocking(allOnThisLoop(&batch, [&] { return make(&batch); }));
    } else {
      for (int i = 0; i < kConcurrent; ++i) launch(Dispatchers::io(), make(&batch));
      std::unique_lock lock(batch.mutex);
      batch.done.wait(lock, [&] { return batch.remaining == 0; });
    }
    if (batch.failed) state.SkipWithError("a request failed");
  }
}

void BM_Client64Concurrent(benchmark::State& state) {
  auto api = client();
  runBatches(state, true, [&](Batch* batch) { return fetchInto(api, batch); });
}
BENCHMARK(BM_Client64Concurrent)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Transport64Concurrent(benchmark::State& state) {
  auto transport = HttpTransport::shared();
  const TransportRequest request = userRequest();
  runBatches(state, true, [&](Batch* batch) { return sendInto(transport, request, batch); });
}
BENCHMARK(BM_Transport64Concurrent)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Client64OnThePool(benchmark::State& state) {
  auto api = client();
  runBatches(state, false, [&](Batch* batch) { return fetchInto(api, batch); });
}
BENCHMARK(BM_Client64OnThePool)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BareMulti64Concurrent(benchmark::State& state) {
  CURLM* multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 256L);
  std::vector<std::unique_ptr<BareHandle>> handles;
  for (int i = 0; i < kConcurrent; ++i) handles.push_back(std::make_unique<BareHandle>());
  for (auto _ : state) {
    for (auto& handle : handles) {
      handle->body.clear();
      curl_multi_add_handle(multi, handle->easy);
    }
    int running = kConcurrent;
    while (running > 0) {
      curl_multi_perform(multi, &running);
      if (running > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE && message->data.result != CURLE_OK) state.SkipWithError("bare transfer failed");
    }
    for (auto& handle : handles) curl_multi_remove_handle(multi, handle->easy);
  }
  handles.clear();
  curl_multi_cleanup(multi);
}
BENCHMARK(BM_BareMulti64Concurrent)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Prints the usual table, then each ratio of medians with the spread of both sides.
class MedianRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
        times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    ratio("one GET through the client / bare libcurl on a reused connection", "BM_ClientGet", "BM_BareCurlGet");
    ratio("one GET through the transport alone / bare libcurl (no goal: the transport's share of the client's figure)",
          "BM_TransportGet", "BM_BareCurlGet", false);
    ratio("64 concurrent GETs through the client / 64 bare transfers on one multi handle", "BM_Client64Concurrent",
          "BM_BareMulti64Concurrent");
    ratio("64 concurrent GETs through the transport alone / 64 bare transfers (no goal: the transport's share)",
          "BM_Transport64Concurrent", "BM_BareMulti64Concurrent", false);
    ratio("64 concurrent GETs through the client, launched on the I/O pool / 64 bare transfers (no goal: the "
          "pool's hand-offs)",
          "BM_Client64OnThePool", "BM_BareMulti64Concurrent", false);
  }

 private:
  struct Summary {
    double median = 0;
    double spread = 0;  // (max - min) / median
  };
  static Summary summarize(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, median > 0 ? (values.back() - values.front()) / median : 0};
  }
  void ratio(const char* label, const std::string& ours, const std::string& bare, bool goal = true) {
    auto a = times_.find(ours);
    auto b = times_.find(bare);
    if (a == times_.end() || b == times_.end() || a->second.empty() || b->second.empty()) return;
    const Summary client = summarize(a->second);
    const Summary base = summarize(b->second);
    const double r = client.median / base.median;
    char line[512];
    std::snprintf(line, sizeof line,
                  "%s = %.3f%s  [medians of %zu interleaved repetitions: %.1f us / %.1f us; "
                  "spread (max-min)/median %.0f%% / %.0f%%]\n",
                  label, r, goal ? " (goal <= 1.10)" : "", a->second.size(), client.median, base.median, client.spread * 100, base.spread * 100);
    GetOutputStream() << line << std::flush;
  }

  std::map<std::string, std::vector<double>> times_;
};

}  // namespace
}  // namespace corvanta

int main(int argc, char** argv) {
  // Interleaved repetitions unless the caller says otherwise (later flags win).
  std::vector<char*> args = {argv[0]};
  std::string repetitions = "--benchmark_repetitions=12";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string minTime = "--benchmark_min_time=0.3";
  args.push_back(repetitions.data());
  args.push_back(interleave.data());
  args.push_back(minTime.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  // The client's log (standard error) goes to /dev/null: it is part of the work measured, and a
  // terminal or a pipe reading it would add its own cost. The report keeps standard output and
  // the benchmark's own errors keep the real standard error.
  corvanta::backend();  // started before the redirection, so its launcher's messages show
  std::fflush(stderr);
  const int errorFd = dup(STDERR_FILENO);
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(devNull, STDERR_FILENO);
  close(devNull);
  std::ofstream errors("/dev/fd/" + std::to_string(errorFd));
  corvanta::MedianRatioReporter reporter;
  reporter.SetOutputStream(&std::cout);
  reporter.SetErrorStream(&errors);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  errors.flush();
  dup2(errorFd, STDERR_FILENO);
  close(errorFd);
  benchmark::Shutdown();
  delete corvanta::startedBackend;  // stops the backend process
  return 0;
}

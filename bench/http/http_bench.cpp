// The HTTP client against bare libcurl, both talking to the local test backend:
//   one GET of "user" through the client / the same GET with the same headers on a reused
//   easy handle (and, for the record, the transport alone against the same); goal <= 1.10;
//   64 concurrent GETs through the client on one event loop / 64 bare transfers on one multi
//   handle on one thread, which also do the client's work per answer: the typed decode into the
//   same UserResponse (by hand, with nlohmann::json) and one log message written whole to the same
//   standard error (and, for the record, the transport alone, and the client's 64 launched on the
//   I/O pool); goal <= 1.10.
// Before the turns, the bare decode of an answer is checked to equal the client's.
// The sides take turns in short blocks (inTurns), every side on a connection it keeps for the
// whole run; each ratio is taken from the medians of the blocks. Every goal is measured twice:
// with the backend on processors of its own, then (the program run again) with the backend
// sharing the bench's processors (peer_processors.h); each goal line names its placement. The
// client's request log (always on, on standard error) goes to /dev/null while the sides run. The
// Google Benchmark table printed first is for the record (and for one case alone with
// --benchmark_filter). A failed request fails the run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bench/bare_user_response.h"
#include "bench/goal_report.h"
#include "bench/peer_processors.h"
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
    auto* b = bench::startOnPeerProcessors(
        [] { return new testing::TestBackend(testing::TestBackend::withToken(kToken, 512)); });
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
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
  }
  ~BareHandle() {
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
  CURL* easy;
  curl_slist* headers;
  std::string body;
};

// ---- the operations compared ---------------------------------------------------------------

// Each answers whether the request (or all 64) succeeded.
bool clientGet() {
  try {
    UserResponse answer = runBlocking(client()->get<UserResponse>(UserRoute{}));
    benchmark::DoNotOptimize(answer);
    return true;
  } catch (...) {
    return false;
  }
}

bool transportGet() {
  static const TransportRequest request = userRequest();
  try {
    TransportResponse answer = runBlocking(HttpTransport::shared()->send(request));
    benchmark::DoNotOptimize(answer);
    return answer.status == 200;
  } catch (...) {
    return false;
  }
}

// One handle for the whole run, as the client keeps its connection.
BareHandle& bareHandle() {
  static BareHandle handle;
  return handle;
}

bool bareGet() {
  BareHandle& handle = bareHandle();
  handle.body.clear();
  long status = 0;
  const bool ok = curl_easy_perform(handle.easy) == CURLE_OK &&
                  curl_easy_getinfo(handle.easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
  benchmark::DoNotOptimize(handle.body);
  return ok;
}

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
bool runBatch(bool onOneLoop, MakeTask make) {
  Batch batch;
  batch.remaining = kConcurrent;
  if (onOneLoop) {
    runBlocking(allOnThisLoop(&batch, [&] { return make(&batch); }));
  } else {
    for (int i = 0; i < kConcurrent; ++i) launch(Dispatchers::io(), make(&batch));
    std::unique_lock lock(batch.mutex);
    batch.done.wait(lock, [&] { return batch.remaining == 0; });
  }
  return batch.failed == 0;
}

bool client64OnOneLoop() {
  auto api = client();
  return runBatch(true, [&](Batch* batch) { return fetchInto(api, batch); });
}

bool transport64OnOneLoop() {
  static const TransportRequest request = userRequest();
  auto transport = HttpTransport::shared();
  return runBatch(true, [&](Batch* batch) { return sendInto(transport, request, batch); });
}

bool client64OnThePool() {
  auto api = client();
  return runBatch(false, [&](Batch* batch) { return fetchInto(api, batch); });
}

// What the client owes every answer, done by hand: the typed decode, and one log message of the
// answer (status, method, address, body) written whole to standard error.
bool bareAnswerWork(BareHandle& handle, long status) {
  try {
    benchmark::DoNotOptimize(bench::bareUserResponse(handle.body));
  } catch (...) {
    return false;
  }
  thread_local std::string message;
  const char* url = nullptr;
  curl_easy_getinfo(handle.easy, CURLINFO_EFFECTIVE_URL, &url);
  message.assign("HttpClient: RESPONSE: ");
  message += std::to_string(status);
  message += "\nMETHOD: GET\nFROM: ";
  message += url ? url : "";
  message += "\nBODY START\n";
  message += handle.body;
  message += "\nBODY END\n";
  return ::write(STDERR_FILENO, message.data(), message.size()) == static_cast<ssize_t>(message.size());
}

// 64 handles on one multi handle, driven by this thread; kept for the whole run. Each answer gets
// the client's per-answer work as it comes in.
bool bare64() {
  struct Multi {
    Multi() : multi(curl_multi_init()) {
      curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 256L);
      for (int i = 0; i < kConcurrent; ++i) handles.push_back(std::make_unique<BareHandle>());
    }
    CURLM* multi;
    std::vector<std::unique_ptr<BareHandle>> handles;
  };
  static Multi m;
  for (auto& handle : m.handles) {
    handle->body.clear();
    curl_multi_add_handle(m.multi, handle->easy);
  }
  bool ok = true;
  int answered = 0;
  int running = kConcurrent;
  for (;;) {
    curl_multi_perform(m.multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m.multi, &queued)) {
      ++answered;
      long status = 0;
      BareHandle* handle = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &handle);
      ok &= message->msg == CURLMSG_DONE && message->data.result == CURLE_OK && status == 200 &&
            bareAnswerWork(*handle, status);
    }
    if (answered == kConcurrent) break;
    if (running == 0) {
      ok = false;  // a transfer ended without a message
      break;
    }
    curl_multi_poll(m.multi, nullptr, 0, 1000, nullptr);
  }
  for (auto& handle : m.handles) curl_multi_remove_handle(m.multi, handle->easy);
  return ok;
}

// ---- the benchmark table (for profiling one case with --benchmark_filter) --------------------

template <bool (*Operation)()>
void run(benchmark::State& state) {
  for (auto _ : state) {
    if (!Operation()) state.SkipWithError("a request failed");
  }
}
BENCHMARK(run<clientGet>)->Name("BM_ClientGet")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(run<transportGet>)->Name("BM_TransportGet")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(run<bareGet>)->Name("BM_BareCurlGet")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(run<client64OnOneLoop>)->Name("BM_Client64Concurrent")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(run<transport64OnOneLoop>)->Name("BM_Transport64Concurrent")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(run<client64OnThePool>)->Name("BM_Client64OnThePool")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(run<bare64>)->Name("BM_BareMulti64Concurrent")->UseRealTime()->Unit(benchmark::kMicrosecond);

class FailureCountingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) failed |= run.error_occurred;
    ConsoleReporter::ReportRuns(runs);
  }
  bool failed = false;
};

// ---- the goals: the sides take turns in short blocks ----------------------------------------

// Time per operation of each side, one figure per block. The sides take turns, block by block,
// each round in an order rotated by one, so all see the machine in the same states; a block is
// short (tens of milliseconds), where a repetition of the table above lasts 0.3 s and met the
// machine in states the other side's did not.
std::vector<std::vector<double>> inTurns(const std::vector<bool (*)()>& sides, int rounds, int perBlock,
                                         bool& failed) {
  std::vector<std::vector<double>> micros(sides.size());
  for (auto* side : sides) {
    for (int i = 0; i < perBlock; ++i) failed |= !side();  // warm-up
  }
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < sides.size(); ++k) {
      const std::size_t which = (k + static_cast<std::size_t>(round)) % sides.size();
      const auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < perBlock; ++i) failed |= !sides[which]();
      const auto elapsed = std::chrono::steady_clock::now() - t0;
      micros[which].push_back(std::chrono::duration<double, std::micro>(elapsed).count() / perBlock);
    }
  }
  return micros;
}

void printRatio(const char* what, const std::vector<double>& ours, const std::vector<double>& bare, bool goal,
                int perBlock, const char* unit) {
  bench::printPairedRatio(what + std::string(bench::placementSuffix()), ours, bare,
                          goal ? std::optional<double>(1.10) : std::nullopt, "us",
                          "blocks of " + std::to_string(perBlock) + " " + unit + " each side", "ours", "bare");
}

// The bare decode reads an answer as the client does: the same UserResponse from the same body.
bool sameDecode() {
  try {
    const UserResponse ours = runBlocking(client()->get<UserResponse>(UserRoute{}));
    if (!bareGet() || !(bench::bareUserResponse(bareHandle().body) == ours)) {
      std::printf("FAILED: the bare decode of an answer differs from the client's\n");
      return false;
    }
    return true;
  } catch (const std::exception& error) {
    std::printf("FAILED: the decode check could not run: %s\n", error.what());
    return false;
  }
}

bool compareInTurns() {
  bool failed = !sameDecode();
  constexpr int kGetRounds = 60;
  constexpr int kGetsPerBlock = 100;
  const auto one = inTurns({clientGet, transportGet, bareGet}, kGetRounds, kGetsPerBlock, failed);
  printRatio("one GET through the client / bare libcurl on a reused connection", one[0], one[2], true,
             kGetsPerBlock, "GETs");
  printRatio("one GET through the transport alone / bare libcurl (the transport's share of the client's figure)",
             one[1], one[2], false, kGetsPerBlock, "GETs");
  constexpr int kBatchRounds = 30;
  constexpr int kBatchesPerBlock = 10;
  const auto many = inTurns({client64OnOneLoop, transport64OnOneLoop, client64OnThePool, bare64}, kBatchRounds,
                            kBatchesPerBlock, failed);
  printRatio("64 concurrent GETs through the client / 64 bare transfers on one multi handle", many[0], many[3], true,
             kBatchesPerBlock, "batches");
  printRatio("64 concurrent GETs through the transport alone / 64 bare transfers (the transport's share)", many[1],
             many[3], false, kBatchesPerBlock, "batches");
  printRatio("64 concurrent GETs through the client, launched on the I/O pool / 64 bare transfers (the pool's "
             "hand-offs)",
             many[2], many[3], false, kBatchesPerBlock, "batches");
  return !failed;
}

}  // namespace
}  // namespace corvanta

int main(int argc, char** argv) {
  const corvanta::bench::CommandLine self(argc, argv);
  // Without a filter, the table runs with a few short repetitions, for the record; the goals
  // come from the turns that follow it. Later flags win.
  std::vector<char*> args = {argv[0]};
  std::string repetitions = "--benchmark_repetitions=3";
  std::string minTime = "--benchmark_min_time=0.2";
  args.push_back(repetitions.data());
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
  // Appending: a fresh open of a file that standard error writes to would cut the file short.
  std::ofstream errors("/dev/fd/" + std::to_string(errorFd), std::ios::app);
  corvanta::FailureCountingReporter reporter;
  reporter.SetOutputStream(&std::cout);
  reporter.SetErrorStream(&errors);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::cout << std::flush;
  std::printf("(%s)\n", corvanta::bench::processorSplitText().c_str());
  const bool ok = corvanta::compareInTurns() && !reporter.failed;
  std::printf("failure items%s = %d (goal = 0)\n", corvanta::bench::placementSuffix(), ok ? 0 : 1);
  std::fflush(stdout);
  errors.flush();
  dup2(errorFd, STDERR_FILENO);
  close(errorFd);
  benchmark::Shutdown();
  delete corvanta::startedBackend;  // stops the backend process
  return corvanta::bench::alsoWithPeersSharing(self, ok ? 0 : 1);
}

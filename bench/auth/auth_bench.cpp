// AuthApi::token (a forced refresh through the REST client, the transport and the coroutine
// runtime) beside one bare libcurl POST of the same refresh request to the same emulator, its
// ID token read from the answer as the client does (same request, same result), in one run.
// A third contender, the same request through HttpTransport::send alone, tells how much of the
// difference is the transport's. Each iteration makes one of each, in rotating order; each
// repetition reports the ratios of the medians. Goal: AuthApi::token / bare <= 1.05. The
// Authentication emulator is started on free ports for the run, on processors of its own, and
// stopped after; then the program runs again with the emulator sharing the bench's processors
// (peer_processors.h), and the goal line names its placement. A failed request fails the run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/peer_processors.h"
#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/data/auth/remote/auth_api_impl.h"
#include "corvanta/data/core/network/http_transport.h"
#include "corvanta/platform/firebase/rest_firebase_auth.h"
#include "tests/support/auth_emulator.h"

namespace {

using namespace corvanta;
using Clock = std::chrono::steady_clock;

// Started by the first benchmark that needs it, stopped at the end of main.
std::unique_ptr<testing::AuthEmulator>& emulator() {
  static std::unique_ptr<testing::AuthEmulator> instance;
  if (!instance) {
    instance = bench::startOnPeerProcessors([] { return testing::AuthEmulator::start("demo-corvanta-bench"); });
  }
  return instance;
}
std::unique_ptr<testing::AuthEmulator>* startedEmulator = nullptr;

size_t keepBody(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// One easy handle whose every POST goes on a new connection, closed after its answer, as the
// transport sends every request but GET and HEAD.
class BarePost {
 public:
  BarePost(std::string url, std::string body) : url_(std::move(url)), body_(std::move(body)) {
    easy_ = curl_easy_init();
    headers_ = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body_.c_str());
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body_.size()));
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, keepBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &answer_);
    curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);
  }
  ~BarePost() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(easy_);
  }
  BarePost(const BarePost&) = delete;
  BarePost& operator=(const BarePost&) = delete;

  // The answer's body; empty when the exchange failed.
  const std::string& post() {
    answer_.clear();
    long status = 0;
    if (curl_easy_perform(easy_) != CURLE_OK) answer_.clear();
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) answer_.clear();
    return answer_;
  }

 private:
  std::string url_;
  std::string body_;
  std::string answer_;
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_ForcedTokenBesideBarePost(benchmark::State& state) {
  auto& peer = emulator();
  startedEmulator = &peer;
  const auto settings = FirebaseAuthSettings::forEmulator(peer->hostAndPort(), peer->apiKey());
  auto api = std::make_shared<AuthApiImpl>(std::make_shared<FacebookSdk>(), std::make_shared<GoogleSdk>(),
                                           std::make_shared<RestFirebaseAuth>(settings, HttpTransport::shared()));
  runBlocking(api->loginAnonymous());

  // The bare side refreshes a session of its own, made the same way.
  BarePost signUp(settings.identityToolkitUrl + "/accounts:signUp?key=" + peer->apiKey(),
                  R"({"returnSecureToken":true})");
  const auto session = nlohmann::json::parse(signUp.post(), nullptr, false);
  if (!session.is_object() || !session.contains("refreshToken")) {
    state.SkipWithError("the emulator gave no session");
    return;
  }
  const nlohmann::json refresh = {{"grant_type", "refresh_token"},
                                  {"refresh_token", session["refreshToken"].get<std::string>()}};
  BarePost bare(settings.secureTokenUrl + "/token?key=" + peer->apiKey(), refresh.dump());

  TransportRequest viaTransport;
  viaTransport.method = "POST";
  viaTransport.url = settings.secureTokenUrl + "/token?key=" + peer->apiKey();
  viaTransport.headers = {{"Content-Type", "application/json"}};
  viaTransport.body = refresh.dump();
  auto transport = HttpTransport::shared();

  std::vector<double> ours;
  std::vector<double> theirs;
  std::vector<double> transportOnly;
  auto timed = [](std::vector<double>& into, auto&& work) {
    const auto t0 = Clock::now();
    work();
    into.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  };
  int turn = 0;
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      switch ((turn + k) % 3) {
        case 0:
          timed(ours, [&] { benchmark::DoNotOptimize(runBlocking(api->token())); });
          break;
        case 1:
          timed(theirs, [&] {
            const auto answer = nlohmann::json::parse(bare.post(), nullptr, false);
            if (!answer.is_object() || !answer.contains("id_token")) state.SkipWithError("the bare refresh failed");
            benchmark::DoNotOptimize(answer.value("id_token", std::string()));
          });
          break;
        default:
          timed(transportOnly, [&] { benchmark::DoNotOptimize(runBlocking(transport->send(viaTransport))); });
      }
    }
    turn = (turn + 1) % 3;
  }
  if (ours.empty()) return;
  state.counters["token_median_us"] = median(ours);
  state.counters["bare_median_us"] = median(theirs);
  state.counters["transport_median_us"] = median(transportOnly);
  state.counters["ratio"] = median(ours) / median(theirs);
  state.counters["transport_ratio"] = median(transportOnly) / median(theirs);
}
BENCHMARK(BM_ForcedTokenBesideBarePost)->Iterations(400)->Repetitions(7)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Prints the usual table, then the median of the repetitions' ratios with their spread.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  bool failed = false;  // a request failed

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      failed |= run.error_occurred;
      if (run.run_type != Run::RT_Iteration) continue;
      if (auto it = run.counters.find("ratio"); it != run.counters.end()) ratios_.push_back(it->second.value);
      if (auto it = run.counters.find("transport_ratio"); it != run.counters.end()) {
        transportRatios_.push_back(it->second.value);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("(%s)\n", bench::processorSplitText().c_str());
    if (ratios_.empty()) return;
    const double r = median(ratios_);
    const auto [low, high] = std::minmax_element(ratios_.begin(), ratios_.end());
    std::printf("AuthApi::token (forced) / bare libcurl POST%s = %.3f (goal <= 1.05): %s; spread over %zu repetitions "
                "%.3f..%.3f\n",
                bench::placementSuffix(), r, r <= 1.05 ? "met" : "NOT met", ratios_.size(), *low, *high);
    if (!transportRatios_.empty()) {
      std::printf("  of which the transport alone: HttpTransport::send / bare libcurl POST = %.3f\n",
                  median(transportRatios_));
    }
  }

 private:
  std::vector<double> ratios_;
  std::vector<double> transportRatios_;
};

}  // namespace

int main(int argc, char** argv) {
  const bench::CommandLine self(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (startedEmulator) startedEmulator->reset();
  return bench::alsoWithPeersSharing(self, reporter.failed ? 1 : 0);
}

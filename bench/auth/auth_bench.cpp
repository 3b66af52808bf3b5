// AuthApi::token (a forced refresh through the REST client, the transport and the coroutine
// runtime) beside one bare libcurl POST of the same refresh request to the same emulator, in one
// run. Each iteration makes one of each, their order alternating; each repetition reports the
// ratio of the two medians. Goal: ratio <= 1.05. The Authentication emulator is started on free
// ports for the run and stopped after.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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
  if (!instance) instance = testing::AuthEmulator::start("demo-corvanta-bench");
  return instance;
}
std::unique_ptr<testing::AuthEmulator>* startedEmulator = nullptr;

size_t keepBody(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// One kept-alive easy handle, as the transport keeps its connections.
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

  std::vector<double> ours;
  std::vector<double> theirs;
  bool oursFirst = true;
  for (auto _ : state) {
    auto timeOurs = [&] {
      const auto t0 = Clock::now();
      benchmark::DoNotOptimize(runBlocking(api->token()));
      ours.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    };
    auto timeBare = [&] {
      const auto t0 = Clock::now();
      if (bare.post().empty()) state.SkipWithError("the bare refresh failed");
      theirs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    };
    if (oursFirst) {
      timeOurs();
      timeBare();
    } else {
      timeBare();
      timeOurs();
    }
    oursFirst = !oursFirst;
  }
  if (ours.empty()) return;
  state.counters["token_median_us"] = median(ours);
  state.counters["bare_median_us"] = median(theirs);
  state.counters["ratio"] = median(ours) / median(theirs);
}
BENCHMARK(BM_ForcedTokenBesideBarePost)->Iterations(400)->Repetitions(7)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Prints the usual table, then the median of the repetitions' ratios with their spread.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      if (auto it = run.counters.find("ratio"); it != run.counters.end()) ratios_.push_back(it->second.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (ratios_.empty()) return;
    const double r = median(ratios_);
    const auto [low, high] = std::minmax_element(ratios_.begin(), ratios_.end());
    std::printf("AuthApi::token (forced) / bare libcurl POST = %.3f (goal <= 1.05): %s; spread over %zu repetitions "
                "%.3f..%.3f\n",
                r, r <= 1.05 ? "met" : "NOT met", ratios_.size(), *low, *high);
  }

 private:
  std::vector<double> ratios_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (startedEmulator) startedEmulator->reset();
  return 0;
}

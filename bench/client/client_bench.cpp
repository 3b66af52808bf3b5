// The HTTP client's own steps per request, over a transport that answers at once: the token
// through the nested event loop, the language, the URL, the headers, the request and answer log
// (written to /dev/null), the status check and the answer's body check. The JSON decode of the
// answer is the codec's work (bench/json) and is shown apart, as the full typed GET.
//   goal: client steps over an instant transport <= 3 us per request.
// Each benchmark iteration runs a batch of requests inside one task, so the driver's own
// runBlocking is spread over the batch; the same batch of bare sends gives the transport stub's
// share for the record.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/goal_report.h"
#include "bench/ready_auth_api.h"
#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/data/core/network/http_client.h"
#include "corvanta/models/remote/user/user_response.h"

namespace corvanta {
namespace {

constexpr int kBatch = 200;

struct UserRoute {
  static constexpr std::string_view kPath = "user";
};

// A token of a real ID token's size (they run near 900 bytes), answered at once.
const std::string& token() {
  static const std::string text = "eyJhbGciOiJSUzI1NiJ9." + std::string(860, 'T');
  return text;
}
// The answer the test backend gives to GET "user", handed back at once.
class InstantTransport final : public HttpTransport {
 public:
  InstantTransport() {
    answer_.status = 200;
    answer_.body =
        R"({"post_url":{"fields":{"AWSAccessKeyId":"AKIAEXAMPLE","key":"profile/1.jpg","policy":"eyJleHBpcmF0aW9uIjoi)"
        R"(MjAzMC0wMS0wMVQwMDowMDowMFoifQ==","signature":"c2lnbmF0dXJlLWV4YW1wbGU="},"url":"http://127.0.0.1/upload"},)"
        R"("read_url":"http://127.0.0.1/read/profile/1.jpg","user":{"email":"user@example.com",)"
        R"("enable_notifications":true,"id":1,"name":"User","profile_picture":"profile/1.jpg","push_id":null,)"
        R"("user_type":"regular"}})";
    answer_.headers = {{"Content-Type", "application/json"},
                       {"Content-Length", std::to_string(answer_.body.size())},
                       {"Keep-Alive", "timeout=5, max=100000"}};
  }
  Task<TransportResponse> send(TransportRequest) override { co_return answer_; }

 private:
  TransportResponse answer_;
};

struct Setup {
  std::shared_ptr<InstantTransport> transport = std::make_shared<InstantTransport>();
  HttpClient client{"http://127.0.0.1:8080", std::make_shared<bench::ReadyAuthApi>(token()), HttpClientOptions{.transport = transport}};
};

Setup& setup() {
  static Setup instance;
  return instance;
}

Task<void> clientSteps(HttpClient* client) {
  auto check = [](std::string_view) {};
  for (int i = 0; i < kBatch; ++i) {
    HttpAnswer answer = co_await client->execute("GET", "user", std::nullopt);
    HttpClient::readBody(answer, "UserResponse", check);
  }
}

Task<void> typedGets(HttpClient* client) {
  for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(co_await client->get<UserResponse>(UserRoute{}));
}

Task<void> bareSends(HttpTransport* transport) {
  for (int i = 0; i < kBatch; ++i) {
    TransportRequest request;
    request.url = "http://127.0.0.1:8080/user";
    benchmark::DoNotOptimize(co_await transport->send(std::move(request)));
  }
}

void BM_ClientSteps(benchmark::State& state) {
  for (auto _ : state) runBlocking(clientSteps(&setup().client));
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ClientSteps)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_TypedGet(benchmark::State& state) {
  for (auto _ : state) runBlocking(typedGets(&setup().client));
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_TypedGet)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_InstantTransportAlone(benchmark::State& state) {
  for (auto _ : state) runBlocking(bareSends(setup().transport.get()));
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_InstantTransportAlone)->UseRealTime()->Unit(benchmark::kMicrosecond);

void printGoals(const bench::GoalReporter& reporter) {
  auto steps = reporter.seconds("BM_ClientSteps/real_time");
  if (!steps) {
    std::printf("client steps over an instant transport: not measured\n");
    return;
  }
  bench::GoalReporter::valueGoal("client steps over an instant transport", *steps, 3, "us per request", 1e6 / kBatch);
  if (auto typed = reporter.seconds("BM_TypedGet/real_time")) {
    std::printf("  for the record: a typed GET with the answer decoded = %.2f us; the instant transport alone = ",
                typed->median * 1e6 / kBatch);
  }
  if (auto bare = reporter.seconds("BM_InstantTransportAlone/real_time")) {
    std::printf("%.2f us per request\n", bare->median * 1e6 / kBatch);
  }
}

}  // namespace
}  // namespace corvanta

int main(int argc, char** argv) {
  // The log is part of the work measured; it goes to /dev/null while the benchmarks run.
  std::fflush(stderr);
  const int savedStderr = ::dup(STDERR_FILENO);
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(devNull, STDERR_FILENO);
  corvanta::bench::GoalReporter reporter;
  const bool ran = corvanta::bench::run(argc, argv, reporter);
  ::dup2(savedStderr, STDERR_FILENO);
  ::close(devNull);
  ::close(savedStderr);
  if (!ran) return 1;
  corvanta::printGoals(reporter);
  return 0;
}

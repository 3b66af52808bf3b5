#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "core/coroutines/runtime_test_support.h"
#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/data/core/network/curl_http_transport.h"
#include "corvanta/data/core/network/http_client.h"
#include "corvanta/models/remote/user/user_response.h"
#include "data/core/network/test_auth_api.h"
#include "support/test_backend.h"
#include "data/core/network/user_request_outcomes.h"

namespace corvanta {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::threadCount;
using testing::TestAuthApi;
using testing::TestBackend;


constexpr const char* kToken = "concurrency-token";



TEST(HttpClientConcurrencyTest, AThousandRequestsInFlightAddNoThread) {
  constexpr int kRequests = 1000;
  auto backend = TestBackend::withToken(kToken, kRequests + 64);
  auto client = std::make_shared<HttpClient>(backend.baseUrl(), TestAuthApi::answering(kToken));
  ::testing::internal::CaptureStderr();  // two log messages per request
  runBlocking(client->post<UserResponse>(testing::UserRoute{}));  // the transport exists now
  Dispatchers::io();                                     // and the I/O pool with its workers
  const std::size_t before = threadCount();

  backend.next({.mode = "delay", .delayMs = 8000, .count = kRequests});
  testing::RequestOutcomes outcomes;
  for (int i = 0; i < kRequests; ++i) launch(Dispatchers::io(), testing::fetchUser(client, &outcomes));
  // The transport runs its cap of transfers at once and keeps the rest in line; no request
  // holds a thread either way.
  const int running = static_cast<int>(CurlHttpTransport::Limits{}.maxActiveTransfers);
  const bool allInFlight = eventually([&] { return backend.inFlight() == running; }, 60s);
  const std::size_t during = threadCount();
  const bool allDone = eventually([&] { return outcomes.done() == kRequests; }, 120s);
  ::testing::internal::GetCapturedStderr();

  EXPECT_TRUE(allInFlight);
  EXPECT_EQ(during, before);
  EXPECT_TRUE(allDone);
  EXPECT_EQ(outcomes.ok.load(), kRequests) << outcomes.firstError;
}

// A token source that, like the Firebase client, asks its server through the same transport:
// the backend's gate holds each answer until `waiters` token requests wait together.
Task<std::string> fetchToken(std::string gateUrl) {
  TransportRequest request;
  request.url = std::move(gateUrl);
  auto response = co_await HttpTransport::shared()->send(std::move(request));
  co_return response.body == "all" ? std::string(kToken) : "gate-" + response.body;
}

TEST(HttpClientConcurrencyTest, TokensAnsweredLaterReachMoreRequestsThanIoWorkers) {
  const int workers = static_cast<int>(Dispatchers::ioThreadCount());
  const int requests = 2 * workers;
  auto backend = TestBackend::withToken(kToken, 2 * requests + 16);
  // No token answers before as many token requests wait together as the pool has workers; a
  // request whose token the gate did not release is refused by the backend and counts as failed.
  const std::string gateUrl = backend.baseUrl() + "/control/gate?waiters=" + std::to_string(workers);
  auto auth = std::make_shared<TestAuthApi>([gateUrl] { return fetchToken(gateUrl); });
  auto client = std::make_shared<HttpClient>(backend.baseUrl(), auth);

  ::testing::internal::CaptureStderr();
  HttpClient registering(backend.baseUrl(), TestAuthApi::answering(kToken));
  runBlocking(registering.post<UserResponse>(testing::UserRoute{}));
  testing::RequestOutcomes outcomes;
  for (int i = 0; i < requests; ++i) launch(Dispatchers::io(), testing::fetchUser(client, &outcomes));
  const bool allDone = eventually([&] { return outcomes.done() == requests; }, 90s);
  ::testing::internal::GetCapturedStderr();

  EXPECT_TRUE(allDone);
  EXPECT_EQ(outcomes.ok.load(), requests) << outcomes.firstError;
  EXPECT_EQ(auth->tokenCalls(), requests);
}

// A token service that never answers: every request waits in its token step, more requests than
// the I/O pool has workers. Those waits hold no worker, so other work on the pool goes on, and
// cancelling the requests ends their waits at once.
TEST(HttpClientConcurrencyTest, AHungTokenStepHoldsNoIoWorkerAndCancelledRequestsEndAtOnce) {
  const int requests = std::max(100, static_cast<int>(Dispatchers::ioThreadCount()) + 16);
  testing::ExternalOperation<std::string> tokenService;
  auto auth = std::make_shared<TestAuthApi>([&tokenService] { return tokenService.wait(); });
  // Nothing may reach the network: no backend listens there.
  auto client = std::make_shared<HttpClient>("http://127.0.0.1:1/", auth);
  testing::RequestOutcomes outcomes;
  std::vector<std::shared_ptr<Job>> jobs;
  for (int i = 0; i < requests; ++i) jobs.push_back(launch(Dispatchers::io(), testing::fetchUser(client, &outcomes)));
  const bool allWaiting = eventually([&] { return tokenService.pending() == static_cast<std::size_t>(requests); }, 10s);

  std::atomic<bool> otherWorkRan{false};
  auto otherWork = [](std::atomic<bool>* ran) -> Task<void> {
    ran->store(true);
    co_return;
  };
  launch(Dispatchers::io(), otherWork(&otherWorkRan));
  const bool poolFree = eventually([&] { return otherWorkRan.load(); }, 5s);

  for (auto& job : jobs) job->cancel();
  const auto allEnded = [&] {
    return std::all_of(jobs.begin(), jobs.end(), [](const auto& job) { return job->isCompleted(); });
  };
  const bool endedAtOnce = eventually(allEnded, 2s);
  // Every token wait ended with its request: a late answer finds none of them.
  int lateAnswersTaken = 0;
  while (tokenService.pending() > 0) {
    if (tokenService.answer(std::string(kToken))) ++lateAnswersTaken;
  }
  // Requests still running here (a blocked pool) fail and leave before the test's objects go.
  eventually([&] {
    while (tokenService.pending() > 0) tokenService.fail(makeCancellation());
    return allEnded();
  }, 30s);

  EXPECT_TRUE(allWaiting) << tokenService.pending() << " of " << requests << " requests reached their token step";
  EXPECT_TRUE(poolFree) << "no free I/O worker";
  EXPECT_TRUE(endedAtOnce);
  EXPECT_EQ(lateAnswersTaken, 0);
  EXPECT_EQ(outcomes.ok.load(), 0);
  EXPECT_EQ(outcomes.failed.load(), requests);
}

}  // namespace
}  // namespace corvanta

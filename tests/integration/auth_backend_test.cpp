// The real chain of a backend request: the HTTP client's token step asks AuthApiImpl, whose
// REST client asks the Authentication emulator, while the test backend checks each token with
// the emulator.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>

#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/data/core/network/http_client.h"
#include "corvanta/models/remote/user/user_response.h"
#include "data/auth/emulator_fixture.h"
#include "support/test_backend.h"
#include "data/core/network/user_request_outcomes.h"

namespace corvanta {
namespace {

using namespace std::chrono_literals;

class AuthBackendTest : public testing::EmulatorTest {};

// More backend requests than the I/O pool has workers, each awaiting its forced refresh at once:
// every one gets a token the backend accepts. A quarter more is enough for that and spares the
// emulator, which resets connections when many suites load the machine at once.
TEST_F(AuthBackendTest, ConcurrencyForcedRefreshesReachMoreRequestsThanIoWorkers) {
  const int workers = static_cast<int>(Dispatchers::ioThreadCount());
  const int requests = workers + workers / 4;
  auto backend = testing::TestBackend::withEmulator(emulator()->hostAndPort(), requests + 16);
  runBlocking(authApi->registerUserCredentials("backend@corvanta.test", "secret1"));
  auto client = std::make_shared<HttpClient>(backend.baseUrl(), authApi);

  ::testing::internal::CaptureStderr();  // the client logs every exchange
  runBlocking(client->post<UserResponse>(testing::UserRoute{}));
  testing::RequestOutcomes outcomes;
  for (int i = 0; i < requests; ++i) launch(Dispatchers::io(), testing::fetchUser(client, &outcomes));
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (outcomes.done() < requests && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  const std::string log = ::testing::internal::GetCapturedStderr();

  ASSERT_EQ(outcomes.done(), requests);
  EXPECT_EQ(outcomes.ok.load(), requests) << outcomes.firstError;
  EXPECT_EQ(log.find("eyJ"), std::string::npos) << "an ID token reached the log";
}

}  // namespace
}  // namespace corvanta

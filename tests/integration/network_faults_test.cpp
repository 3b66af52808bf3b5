// Faults at the network edge with the real pieces: the backend client and the authentication
// service's client share one transport, as in the library.
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/data/auth/remote/auth_api_impl.h"
#include "corvanta/data/core/datastore/data_store_api_impl.h"
#include "corvanta/data/core/datastore/preferences_store.h"
#include "corvanta/data/core/network/curl_http_transport.h"
#include "corvanta/data/core/network/http_client.h"
#include "corvanta/models/error/server_response_exception.h"
#include "corvanta/models/remote/user/user_response.h"
#include "corvanta/platform/firebase/auth_error_code.h"
#include "corvanta/platform/firebase/auth_service_error.h"
#include "data/auth/emulator_fixture.h"
#include "data/core/database/temp_home.h"
#include "data/core/network/user_request_outcomes.h"
#include "support/test_backend.h"

namespace corvanta {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// This process's sockets connected to the given loopback port.
int connectionsTo(const std::string& baseUrl) {
  const int port = testing::portOf(baseUrl);
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(dir)) {
      sockaddr_in peer{};
      socklen_t length = sizeof peer;
      const int fd = std::atoi(entry->d_name);
      if (fd > 2 && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
          ntohs(peer.sin_port) == port) {
        ++count;
      }
    }
    closedir(dir);
  }
  return count;
}

// Runs `task` on the I/O dispatcher, where every use case runs; true when it ended (either way)
// within `limit`.
template <class T>
bool endsWithin(Task<T> task, std::chrono::milliseconds limit) {
  auto done = std::make_shared<std::promise<void>>();
  auto outcome = done->get_future();
  auto run = [](Task<T> inner, std::shared_ptr<std::promise<void>> signal) -> Task<void> {
    try {
      co_await std::move(inner);
    } catch (...) {
    }
    signal->set_value();
  };
  launch(Dispatchers::io(), run(std::move(task), done));
  return outcome.wait_for(limit) == std::future_status::ready;
}

// Withdrawing 400 transfers takes a few milliseconds and a settings save less; the sanitizers
// slow every step several fold, and the other suites run beside this one. The limits tell "at
// once" from the requests' 60 s time-out: without a free I/O worker the save would not end at
// all, and a cancel that did not withdraw its transfer would end only then.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto kCancelLimit = 2s;
constexpr auto kSaveLimit = 3s;
#else
constexpr auto kCancelLimit = 500ms;
constexpr auto kSaveLimit = 1s;
#endif

// Cancels every job and waits, a while past `kCancelLimit`, until all have ended; how long that
// took, and whether they all did.
std::pair<Clock::duration, bool> cancelAll(const std::vector<std::shared_ptr<Job>>& jobs) {
  const auto started = Clock::now();
  for (const auto& job : jobs) job->cancel();
  bool allEnded = false;
  while (!allEnded && Clock::now() - started < kCancelLimit + 1s) {
    allEnded = std::all_of(jobs.begin(), jobs.end(), [](const auto& job) { return job->isCompleted(); });
    if (!allEnded) std::this_thread::sleep_for(1ms);
  }
  return {Clock::now() - started, allEnded};
}

class NetworkFaultsTest : public testing::EmulatorTest {};

TEST_F(NetworkFaultsTest, AHungBackendDelaysOnlyItsOwnRequestsAndCancelledOnesLetGoAtOnce) {
  constexpr int kHung = 400;
  auto backend = testing::TestBackend::withEmulator(emulator()->hostAndPort(), kHung + 64);
  runBlocking(authApi->registerUserCredentials("other@corvanta.test", "secret1"));
  runBlocking(authApi->registerUserCredentials("hung@corvanta.test", "secret1"));
  auto client = std::make_shared<HttpClient>(backend.baseUrl(), authApi);
  ::testing::internal::CaptureStderr();  // the client logs every exchange
  testing::TempHome home;
  DataStoreApiImpl settings(
      std::make_shared<PreferenceDataStore>([p = home / "Documents/corvanta.preferences_pb"] { return p; }));
  runBlocking(client->post<UserResponse>(testing::UserRoute{}));
  const int connectionsBefore = connectionsTo(backend.baseUrl());

  backend.next({.mode = "hang", .count = -1});
  testing::RequestOutcomes outcomes;
  std::vector<std::shared_ptr<Job>> reads;
  for (int i = 0; i < kHung; ++i) reads.push_back(launch(Dispatchers::io(), testing::fetchUser(client, &outcomes)));
  // Every read has its token and 256 of them are held by the backend (the rest wait in line).
  const auto deadline = Clock::now() + 60s;
  while (backend.inFlight() < 256 && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
  const int held = backend.inFlight();

  // Meanwhile the I/O workers are free (a settings save, purely local, ends at once), and the
  // authentication service answers in its usual time.
  const bool settingsSaved = endsWithin(settings.save(AppInfo(false, "saved", LocalType::PREMIUM)), kSaveLimit);
  auto started = Clock::now();
  const bool tokenFetched = endsWithin(authApi->token(), 5s);
  const bool signedIn = endsWithin(authApi->loginWithCredentials("other@corvanta.test", "secret1"), 5s);
  const auto authTime = Clock::now() - started;
  const int endedBeforeCancel = outcomes.done();

  const auto [cancelTime, allEnded] = cancelAll(reads);
  // The withdrawn transfers' connections are closed: descriptors come back to their level.
  const int connectionsHeld = connectionsTo(backend.baseUrl());
  int connections = connectionsHeld;
  for (started = Clock::now(); connections > connectionsBefore && Clock::now() - started < 1s;) {
    std::this_thread::sleep_for(10ms);
    connections = connectionsTo(backend.baseUrl());
  }
  ::testing::internal::GetCapturedStderr();

  ASSERT_EQ(held, 256) << "the backend holds one line's worth of reads";
  EXPECT_TRUE(settingsSaved) << "no free I/O worker";
  EXPECT_EQ(runBlocking(settings.settings().first()).token(), "saved");
  EXPECT_TRUE(tokenFetched);
  EXPECT_TRUE(signedIn);
  EXPECT_LT(authTime, 5s);
  EXPECT_EQ(endedBeforeCancel, 0);
  EXPECT_TRUE(allEnded);
  EXPECT_LT(cancelTime, kCancelLimit);
  EXPECT_LE(connections, connectionsBefore) << connectionsHeld << " right after the cancels";
}

// The same fault one step earlier: the token service accepts every request and never answers,
// while sign-in works. The test backend stands in for Firebase Authentication (its sign-in
// endpoints answer, and a POST to "/st/token" meets the queued fault).
TEST(NetworkFaultsTokenServiceTest, ConcurrencyAHungTokenServiceFreezesNoLocalWorkAndGetsOneRequest) {
  const int reads = std::max(100, static_cast<int>(Dispatchers::ioThreadCount()) + 16);
  auto backend = testing::TestBackend::withToken("fixed-token", reads + 16);
  FirebaseAuthSettings firebaseSettings;
  firebaseSettings.apiKey = "key";
  firebaseSettings.identityToolkitUrl = backend.baseUrl() + "/identitytoolkit.googleapis.com/v1";
  firebaseSettings.secureTokenUrl = backend.baseUrl() + "/st";
  auto authApi = std::make_shared<AuthApiImpl>(
      std::make_shared<FacebookSdk>(), std::make_shared<GoogleSdk>(),
      std::make_shared<RestFirebaseAuth>(firebaseSettings, HttpTransport::shared()));
  runBlocking(authApi->loginWithCredentials("hung@corvanta.test", "secret1"));
  auto client = std::make_shared<HttpClient>(backend.baseUrl(), authApi);
  testing::TempHome home;
  DataStoreApiImpl settings(
      std::make_shared<PreferenceDataStore>([p = home / "Documents/corvanta.preferences_pb"] { return p; }));
  const auto tokenRequests = [&backend] {
    int count = 0;
    for (const auto& entry : nlohmann::json::parse(backend.requests())) if (entry["path"] == "/st/token") ++count;
    return count;
  };

  backend.next({.mode = "hang", .count = -1});
  testing::RequestOutcomes outcomes;
  std::vector<std::shared_ptr<Job>> jobs;
  for (int i = 0; i < reads; ++i) jobs.push_back(launch(Dispatchers::io(), testing::fetchUser(client, &outcomes)));
  auto started = Clock::now();
  while (tokenRequests() == 0 && Clock::now() - started < 10s) std::this_thread::sleep_for(20ms);

  // Local work finishes in its usual time meanwhile (the bound only tells "soon" from "never").
  const bool settingsSaved = endsWithin(settings.save(AppInfo(false, "saved", LocalType::PREMIUM)), 5000ms);
  const bool settingsRead = endsWithin(settings.settings().first(), 5000ms);
  const int endedBeforeCancel = outcomes.done();
  const int tokenRequestsMade = tokenRequests();
  const int connectionsHeld = connectionsTo(backend.baseUrl());

  const auto [cancelTime, allEnded] = cancelAll(jobs);
  // The token request goes with the last read that waited for it: its connection is closed.
  int connections = connectionsTo(backend.baseUrl());
  for (started = Clock::now(); connections > 0 && Clock::now() - started < 2s;) {
    std::this_thread::sleep_for(10ms);
    connections = connectionsTo(backend.baseUrl());
  }

  EXPECT_TRUE(settingsSaved) << "no free I/O worker";
  EXPECT_TRUE(settingsRead) << "no free I/O worker";
  EXPECT_EQ(runBlocking(settings.settings().first()).token(), "saved");
  EXPECT_EQ(endedBeforeCancel, 0);
  EXPECT_TRUE(allEnded) << "cancelled reads still waiting";
  EXPECT_LT(cancelTime, kCancelLimit);
  EXPECT_EQ(tokenRequestsMade, 1) << "one user, one token request in flight";
  EXPECT_EQ(connectionsHeld, 1);
  EXPECT_EQ(connections, 0);
}

TEST_F(NetworkFaultsTest, AFinalInformationalStatusFailsTheStatusCheck) {
  auto backend = testing::TestBackend::withEmulator(emulator()->hostAndPort());
  runBlocking(authApi->registerUserCredentials("final@corvanta.test", "secret1"));
  auto client = std::make_shared<HttpClient>(backend.baseUrl(), authApi);
  backend.next({.mode = "final1xx", .status = 199});
  ::testing::internal::CaptureStderr();
  std::exception_ptr failure;
  try {
    runBlocking(client->get<UserResponse>(testing::UserRoute{}));
  } catch (...) {
    failure = std::current_exception();
  }
  ::testing::internal::GetCapturedStderr();
  try {
    if (failure) std::rethrow_exception(failure);
    ADD_FAILURE() << "a 199 answer passed the status check";
  } catch (const ServerResponseException& e) {
    EXPECT_EQ(e.httpCode(), 199);
    EXPECT_EQ(e.errorResponse().message(), "Final informational answer");
  } catch (...) {
    ADD_FAILURE() << errorText(std::current_exception());
  }
}

// The authentication service's client goes through the same transport: its POSTs are sent at
// most once too.
TEST(NetworkFaultsFirebaseTest, APostToTheAuthenticationServiceIsSentAtMostOnce) {
  auto backend = testing::TestBackend::withToken("unused");
  FirebaseAuthSettings settings;
  settings.apiKey = "key";
  settings.identityToolkitUrl = backend.baseUrl() + "/itk";
  settings.secureTokenUrl = backend.baseUrl() + "/st";
  RestFirebaseAuth auth(settings, std::make_shared<CurlHttpTransport>());
  auto failureOf = [](auto task) {
    try {
      runBlocking(std::move(task));
    } catch (const AuthServiceError& e) {
      return e.code();
    }
    return 0;
  };
  // A first exchange (the stand-in answers 404) leaves a kept-alive connection behind.
  EXPECT_EQ(failureOf(auth.createUser("a@b.io", "secret1")), kAuthInternalError);
  backend.reset();
  backend.next({.mode = "closeAfterRead"});
  EXPECT_EQ(failureOf(auth.createUser("a@b.io", "secret1")), kAuthNetworkError);
  int signUps = 0;
  for (const auto& entry : nlohmann::json::parse(backend.requests())) {
    if (entry["method"] == "POST" && entry["path"] == "/itk/accounts:signUp") ++signUps;
  }
  EXPECT_EQ(signUps, 1);
}

}  // namespace
}  // namespace corvanta

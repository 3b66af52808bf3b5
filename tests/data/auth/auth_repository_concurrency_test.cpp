// Two accounts signing in at the same moment through the real authentication stack (client,
// gateway, data source with its settings file, repository), against an in-process authentication
// peer that answers every call after a random 0-40 ms. The profile step authorises its request
// with the gateway's current token, as the backend client does.
#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "corvanta/core/coroutines/delay.h"
#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/data/auth/auth_repository_impl.h"
#include "corvanta/data/auth/datasource/auth_data_source_impl.h"
#include "corvanta/data/auth/remote/auth_api_impl.h"
#include "corvanta/data/core/datastore/data_store_api_impl.h"
#include "corvanta/data/core/datastore/preferences_store.h"
#include "corvanta/platform/firebase/rest_firebase_auth.h"
#include "data/core/database/temp_home.h"
#include "data/fake_data_sources.h"

namespace corvanta {
namespace {

using Json = nlohmann::json;

// Tokens name their account: "id:<email>:<serial>", refresh tokens "rt:<email>".
std::string accountOfToken(const std::string& token) {
  const auto first = token.find(':');
  const auto last = token.rfind(':');
  // With no colon or only one, the token names no account and "?" is returned.
  if (first == std::string::npos || last == first) return "?";
  // Refresh tokens are built as "rt:<email>:" with a trailing colon, so this same rule yields
  // their email.
  return token.substr(first + 1, last - first - 1);
}

class SlowAuthPeer final : public HttpTransport {
 public:
  Task<TransportResponse> send(TransportRequest request) override {
    std::chrono::milliseconds pause;
    int serial;
    {
      // The generator and the counter are shared by every application's threads, so they are drawn
      // under the lock; the reply itself runs unlocked, which lets replies overlap.
      std::lock_guard lock(mutex_);
      pause = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 40)(random_));
      serial = ++serial_;
    }
    // The request moves into the coroutine frame, which outlives this call.
    return answer(std::move(request), pause, serial);
  }

 private:
  static Task<TransportResponse> answer(TransportRequest request, std::chrono::milliseconds pause, int serial) {
    co_await delay(pause);
    const Json body = Json::parse(request.body);
    Json reply;
    // Routes by URL: a password sign-in answers tokens for the body's email, a lookup answers the
    // account its id token names, and any other request is treated as a token refresh keyed by the
    // refresh token.
    if (request.url.find("accounts:signInWithPassword") != std::string::npos) {
      const std::string email = body.at("email");
      reply = {{"localId", "uid:" + email + ":"},
               {"idToken", "id:" + email + ":" + std::to_string(serial)},
               {"refreshToken", "rt:" + email + ":"},
               {"expiresIn", "3600"}};
    } else if (request.url.find("accounts:lookup") != std::string::npos) {
      // The profile email comes from the id token, so a token from the wrong session shows up as
      // the wrong email.
      reply = {{"users", {{{"localId", "uid"}, {"email", accountOfToken(body.at("idToken"))}}}}};
    } else {
      const std::string email = accountOfToken(body.at("refresh_token"));
      reply = {{"id_token", "id:" + email + ":" + std::to_string(serial)},
               {"refresh_token", "rt:" + email + ":"},
               {"expires_in", "3600"}};
    }
    // Every call succeeds with status 200; only the timing varies.
    co_return TransportResponse{200, {}, reply.dump()};
  }

  std::mutex mutex_;
  std::mt19937 random_{std::random_device{}()};
  int serial_ = 0;
};

// The profile of whoever the token fetched at the time of the request belongs to.
class TokenAuthorisedProfiles final : public UserDataSource {
 public:
  explicit TokenAuthorisedProfiles(std::shared_ptr<AuthApi> authApi) : authApi_(std::move(authApi)) {}
  // Every profile call answers for whichever account owns the token the auth API hands out when
  // the call runs, so if a sign-in switched the session in between, the answer names the other
  // account.
  Task<UserResponse> getUser() override { return profileOf(authApi_); }
  Task<UserResponse> registerUser() override { return profileOf(authApi_); }
  Task<UserResponse> updateUser(User) override { return profileOf(authApi_); }

 private:
  static Task<UserResponse> profileOf(std::shared_ptr<AuthApi> authApi) {
    const std::string token = co_await authApi->token();
    co_return testing::sampleResponse(accountOfToken(token));
  }
  std::shared_ptr<AuthApi> authApi_;
};

// One application: its own client, settings file and repository, all on the shared peer.
struct Application {
  Application(const std::string& preferencesPath, std::shared_ptr<HttpTransport> peer) {
    FirebaseAuthSettings settings;
    settings.apiKey = "key";
    settings.identityToolkitUrl = "http://127.0.0.1:1/itk";
    settings.secureTokenUrl = "http://127.0.0.1:1/st";
    firebase = std::make_shared<RestFirebaseAuth>(settings, std::move(peer));
    auto authApi =
        std::make_shared<AuthApiImpl>(std::make_shared<FacebookSdk>(), std::make_shared<GoogleSdk>(), firebase);
    dataStore = std::make_shared<DataStoreApiImpl>(
        std::make_shared<PreferenceDataStore>([preferencesPath] { return preferencesPath; }));
    // The profile source and the auth data source share one auth API, so the profile step reads
    // the session the sign-in just set.
    repository = std::make_shared<AuthRepositoryImpl>(std::make_shared<TokenAuthorisedProfiles>(authApi),
                                                      std::make_shared<AuthDataSourceImpl>(authApi, dataStore));
  }
  std::shared_ptr<FirebaseAuth> firebase;
  std::shared_ptr<DataStoreApi> dataStore;
  std::shared_ptr<AuthRepository> repository;
};

TEST(AuthRepositoryConcurrency, TwoSignInsAtOnceNeverCrossAccounts) {
  // 20 applications, each with two sides of 50 rounds.
  constexpr int kApplications = 20;
  constexpr int kRoundsEach = 50;  // 1,000 rounds in all
  testing::TempHome home;
  auto peer = std::make_shared<SlowAuthPeer>();
  std::mutex mutex;
  int profileCrossings = 0;
  int tokenCrossings = 0;
  std::vector<std::string> examples;

  std::vector<std::thread> threads;
  for (int a = 0; a < kApplications; ++a) {
    auto app = std::make_shared<Application>(home / ("app" + std::to_string(a) + "/x.preferences_pb"), peer);
    // A two-party barrier pairs the two sides of one application: their sign-ins start together,
    // and both finish before the checks.
    auto sync = std::make_shared<std::barrier<>>(2);
    auto answered = std::make_shared<std::vector<std::string>>(2);
    for (int side = 0; side < 2; ++side) {
      threads.emplace_back([&, app, sync, answered, side, a] {
        // Side 0 signs in as adaN and side 1 as bobN, where N is the application's index.
        const std::string email = (side == 0 ? "ada" : "bob") + std::to_string(a) + "@example.com";
        for (int round = 0; round < kRoundsEach; ++round) {
          sync->arrive_and_wait();
          const auto response = runBlocking(app->repository->loginWithCredentials(email, "Secret-123"));
          (*answered)[side] = response ? response->user().email() : "";
          const bool crossed = (*answered)[side] != email;
          // After this barrier both answers are written, and side 1 cannot write again until the
          // next round's first barrier, so side 0 reads a stable pair.
          sync->arrive_and_wait();
          if (side != 0) continue;
          // Both sign-ins are done: the saved token is the session's that is signed in now.
          const auto saved = runBlocking(app->dataStore->settings().first()).token();
          const auto current = app->firebase->currentUser();
          // The saved token must name the account signed in now; a missing token or user counts as
          // a crossing.
          const bool tokenCrossed = !saved || !current || accountOfToken(*saved) != current->email();
          // Side 0 checks side 1's answer as well, so one thread counts both sides and side 1
          // counts nothing.
          const bool otherCrossed = (*answered)[1] != "bob" + std::to_string(a) + "@example.com";
          // The counters and examples are shared by all applications' threads.
          std::lock_guard lock(mutex);
          profileCrossings += int(crossed) + int(otherCrossed);
          tokenCrossings += int(tokenCrossed);
          // At most five examples are kept for the failure message.
          if ((crossed || otherCrossed || tokenCrossed) && examples.size() < 5) {
            examples.push_back("app " + std::to_string(a) + " round " + std::to_string(round) + ": answered " +
                               (*answered)[0] + " and " + (*answered)[1] + ", saved token of " +
                               (saved ? accountOfToken(*saved) : "nobody") + ", signed in " +
                               (current ? current->email().value_or("?") : "nobody"));
          }
        }
      });
    }
  }
  for (auto& thread : threads) thread.join();
  std::string shown;
  for (const auto& example : examples) shown += example + "\n";
  EXPECT_EQ(profileCrossings, 0) << shown;
  EXPECT_EQ(tokenCrossings, 0) << shown;
}

}  // namespace
}  // namespace corvanta

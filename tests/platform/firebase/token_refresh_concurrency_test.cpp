// Token refreshes of one user while the token service is slow to answer: callers that ask while a
// refresh is in flight share it, and a caller that gives up leaves at once.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/coroutines/runtime_test_support.h"
#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/core/error/throwable.h"
#include "corvanta/platform/firebase/auth_service_error.h"
#include "corvanta/platform/firebase/rest_firebase_auth.h"

namespace corvanta {
namespace {

using namespace std::chrono_literals;
using testing::eventually;

// Answers the scripted answers at once (the sign-in), then holds every later request until the
// test answers it.
class HoldingTransport final : public HttpTransport {
 public:
  void script(std::string body) { scripted_.push_back({200, {}, std::move(body)}); }
  testing::ExternalOperation<TransportResponse> held;

  Task<TransportResponse> send(TransportRequest) override {
    {
      std::lock_guard lock(mutex_);
      if (!scripted_.empty()) {
        TransportResponse answer = std::move(scripted_.front());
        scripted_.pop_front();
        return ready(std::move(answer));
      }
    }
    return held.wait();
  }

 private:
  static Task<TransportResponse> ready(TransportResponse answer) { co_return answer; }
  std::mutex mutex_;
  std::deque<TransportResponse> scripted_;
};

TransportResponse tokenAnswer(const std::string& idToken) {
  return {200, {}, R"({"id_token":")" + idToken + R"(","refresh_token":"refresh-1","expires_in":"3600"})"};
}

struct Refreshes {
  std::mutex mutex;
  std::vector<std::string> tokens;
  int cancelled = 0;
  int failed = 0;  // with the service's error
  int other = 0;
};

Task<void> forcedRefresh(std::shared_ptr<FirebaseUser> user, Refreshes* out) {
  try {
    Task<std::optional<std::string>> fetching = user->getIdToken(true);
    std::optional<std::string> token = co_await std::move(fetching);
    std::lock_guard lock(out->mutex);
    out->tokens.push_back(token.value_or("absent"));
  } catch (const CancellationException&) {
    std::lock_guard lock(out->mutex);
    ++out->cancelled;
  } catch (const AuthServiceError&) {
    std::lock_guard lock(out->mutex);
    ++out->failed;
  } catch (...) {
    std::lock_guard lock(out->mutex);
    ++out->other;
  }
}

// Starts `count` forced refreshes on the I/O pool; each has reached its first wait when this ends.
Task<void> startRefreshes(std::shared_ptr<FirebaseUser> user, int count, Refreshes* out,
                          std::vector<std::shared_ptr<Job>>* jobs) {
  co_await switchTo(Dispatchers::io());
  for (int i = 0; i < count; ++i) {
    auto job = Job::create();
    jobs->push_back(job);
    startTask(forcedRefresh(user, out), job, Dispatchers::io(), StartMode::Undispatched);
  }
}

bool allCompleted(const std::vector<std::shared_ptr<Job>>& jobs) {
  return std::all_of(jobs.begin(), jobs.end(), [](const auto& job) { return job->isCompleted(); });
}

TEST(RestFirebaseAuthConcurrencyTest, ForcedRefreshesOfOneUserShareTheOneRequestInFlight) {
  auto transport = std::make_shared<HoldingTransport>();
  FirebaseAuthSettings settings;
  settings.apiKey = "key";
  settings.identityToolkitUrl = "http://127.0.0.1:1/itk";
  settings.secureTokenUrl = "http://127.0.0.1:1/st";
  RestFirebaseAuth auth(settings, transport);
  transport->script(R"({"localId":"u","idToken":"id-1","refreshToken":"refresh-1","expiresIn":"3600"})");
  transport->script(R"({"users":[{"localId":"u","email":"a@b.io"}]})");
  auto user = runBlocking(auth.signInAnonymously());

  // Sixteen callers at once: one request reaches the service, and its answer serves them all,
  // also after one of the waiting callers gave up (it leaves at once, the others keep waiting).
  constexpr int kCallers = 16;
  Refreshes together;
  std::vector<std::shared_ptr<Job>> jobs;
  runBlocking(startRefreshes(user, kCallers, &together, &jobs));
  EXPECT_EQ(transport->held.started(), 1u);
  jobs.back()->cancel();
  EXPECT_TRUE(eventually([&] { return jobs.back()->isCompleted(); }, 2000ms));
  EXPECT_EQ(transport->held.started(), 1u);
  EXPECT_TRUE(transport->held.answer(tokenAnswer("id-2")));
  ASSERT_TRUE(eventually([&] { return allCompleted(jobs); }, 10000ms));
  EXPECT_EQ(together.cancelled, 1);
  EXPECT_EQ(together.failed + together.other, 0);
  EXPECT_EQ(together.tokens, std::vector<std::string>(kCallers - 1, "id-2"));

  // Once that request has ended, the next forced refresh asks the service anew.
  Refreshes later;
  std::vector<std::shared_ptr<Job>> laterJobs;
  runBlocking(startRefreshes(user, 1, &later, &laterJobs));
  EXPECT_EQ(transport->held.started(), 2u);
  EXPECT_TRUE(transport->held.answer(tokenAnswer("id-3")));
  ASSERT_TRUE(eventually([&] { return allCompleted(laterJobs); }, 10000ms));
  EXPECT_EQ(later.tokens, std::vector<std::string>{"id-3"});

  // The caller whose request is in flight gives up: that request is withdrawn with it, and a
  // caller still waiting sends the next one, never while the first is in flight.
  Refreshes handedOn;
  std::vector<std::shared_ptr<Job>> handedOnJobs;
  runBlocking(startRefreshes(user, 3, &handedOn, &handedOnJobs));
  EXPECT_EQ(transport->held.started(), 3u);
  handedOnJobs[0]->cancel();
  EXPECT_TRUE(eventually([&] { return handedOnJobs[0]->isCompleted(); }, 2000ms));
  EXPECT_TRUE(eventually([&] { return transport->held.started() == 4u; }, 2000ms));
  EXPECT_FALSE(transport->held.answer(tokenAnswer("withdrawn")));
  EXPECT_TRUE(transport->held.answer(tokenAnswer("id-4")));
  ASSERT_TRUE(eventually([&] { return allCompleted(handedOnJobs); }, 10000ms));
  EXPECT_EQ(handedOn.cancelled, 1);
  EXPECT_EQ(handedOn.tokens, (std::vector<std::string>{"id-4", "id-4"}));
  EXPECT_EQ(runBlocking(user->getIdToken(false)), "id-4");
  EXPECT_EQ(transport->held.started(), 4u);

  // A failed request fails every caller that waits for it, with the service's error.
  Refreshes failing;
  std::vector<std::shared_ptr<Job>> failingJobs;
  runBlocking(startRefreshes(user, 4, &failing, &failingJobs));
  EXPECT_EQ(transport->held.started(), 5u);
  EXPECT_TRUE(transport->held.answer(TransportResponse{400, {}, R"({"error":{"message":"TOKEN_EXPIRED"}})"}));
  ASSERT_TRUE(eventually([&] { return allCompleted(failingJobs); }, 10000ms));
  EXPECT_EQ(failing.failed, 4);
  EXPECT_EQ(failing.other, 0);
}

}  // namespace
}  // namespace corvanta

// Sign-ins take turns: one whose profile step waits on a backend that does not answer holds the
// next until it ends, and cancelling its stream lets the next go on at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/data/auth/auth_repository_impl.h"
#include "corvanta/domain/auth/login_anonymous_use_case.h"
#include "corvanta/domain/auth/login_email_use_case.h"
#include "data/fake_data_sources.h"
#include "tests/core/coroutines/runtime_test_support.h"

namespace corvanta {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::eventually;

// A backend that answers no profile request; only the caller's cancellation ends the wait.
class UnansweredProfiles final : public UserDataSource {
 public:
  Task<UserResponse> getUser() override { return wait(this); }
  Task<UserResponse> registerUser() override { return wait(this); }
  Task<UserResponse> updateUser(User) override { return wait(this); }
  std::atomic<int> waiting{0};

 private:
  static Task<UserResponse> wait(UnansweredProfiles* self) {
    ++self->waiting;
    co_await self->never_.wait();
    co_return testing::sampleResponse();
  }
  testing::Gate never_;
};

// The items of one collection, as text, with whether each was a success.
template <class T>
Task<void> collectItems(Flow<ResultState<T>> stream, std::shared_ptr<std::vector<std::string>> items) {
  auto keep = [items](ResultState<T> item) { items->push_back(item.isSuccess() ? "success" : item.toString()); };
  Task<void> collecting = stream.collect(keep);
  co_await std::move(collecting);
}

TEST(SignInTurnConcurrency, NewerSignInWaitsForTheOlderAndGoesOnAtOnceWhenTheOlderIsCancelled) {
  auto log = std::make_shared<testing::CallLog>();
  auto profiles = std::make_shared<UnansweredProfiles>();
  auto repository =
      std::make_shared<AuthRepositoryImpl>(profiles, std::make_shared<testing::FakeAuthDataSource>(log));
  auto olderItems = std::make_shared<std::vector<std::string>>();
  auto newerItems = std::make_shared<std::vector<std::string>>();

  auto older = launch(Dispatchers::io(),
                      collectItems(LoginEmailUseCase(repository, Dispatchers::io()).invoke("ada@example.com", "pw"),
                                   olderItems));
  ASSERT_TRUE(eventually([&] { return profiles->waiting.load() == 1; }));
  auto newer = launch(Dispatchers::io(),
                      collectItems(LoginAnonymousUseCase(repository, Dispatchers::io()).invoke(), newerItems));

  // The older sign-in holds the turn: the newer one has not even reached Firebase Authentication.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(newer->isCompleted());
  EXPECT_THAT(log->entries(), ElementsAre("authDataSource.loginWithCredentials"));

  older->cancel();
  // Far sooner than any time-out of the unanswered request: nothing but the cancellation frees it.
  ASSERT_TRUE(eventually([&] { return newer->isCompleted(); }, 10s));
  EXPECT_EQ(newer->completionError(), nullptr);
  EXPECT_THAT(*newerItems, ElementsAre("success"));
  EXPECT_THAT(log->entries(), ElementsAre("authDataSource.loginWithCredentials", "authDataSource.loginAnonymous"));
  ASSERT_TRUE(eventually([&] { return older->isCompleted(); }));
  EXPECT_TRUE(isErrorOf<CancellationException>(older->completionError()));
  EXPECT_TRUE(olderItems->empty());
}

}  // namespace
}  // namespace corvanta

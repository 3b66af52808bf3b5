#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "corvanta/core/coroutines/coroutines.h"
#include "tests/core/coroutines/runtime_test_support.h"

namespace corvanta {
namespace {

using testing::eventually;
using testing::ExternalOperation;

Task<void> failNow() {
  throw IllegalStateException(std::optional<std::string>("collection failed"));
  co_return;
}

Task<void> waitFor(ExternalOperation<int>* operation, std::atomic<int>* got) {
  *got = co_await operation->wait();
}

TEST(SupervisorScopeConcurrency, AFailedOrCancelledChildTouchesNoOtherChild) {
  SupervisorScope scope(std::make_shared<ThreadPoolDispatcher>("host", 2));
  ExternalOperation<int> cancelledOne;
  ExternalOperation<int> survivorOne;
  std::atomic<int> cancelledGot{0};
  std::atomic<int> survivorGot{0};

  auto survivor = scope.launch(waitFor(&survivorOne, &survivorGot));
  auto failed = scope.launch(failNow());
  auto cancelled = scope.launch(waitFor(&cancelledOne, &cancelledGot));
  ASSERT_TRUE(eventually([&] { return cancelledOne.pending() == 1 && survivorOne.pending() == 1; }));
  cancelled->cancel();

  ASSERT_TRUE(eventually([&] { return failed->isCompleted() && cancelled->isCompleted(); }));
  EXPECT_EQ(errorMessage(failed->completionError()), "collection failed");
  EXPECT_TRUE(isErrorOf<CancellationException>(cancelled->completionError()));
  EXPECT_TRUE(survivor->isActive());
  EXPECT_TRUE(scope.job()->isActive());

  EXPECT_TRUE(survivorOne.answer(8));
  ASSERT_TRUE(eventually([&] { return survivor->isCompleted(); }));
  EXPECT_EQ(survivor->completionError(), nullptr);
  EXPECT_EQ(survivorGot.load(), 8);

  // The scope still takes new children afterwards; cancelling it cancels them all.
  ExternalOperation<int> late;
  std::atomic<int> lateGot{0};
  auto lateChild = scope.launch(waitFor(&late, &lateGot));
  ASSERT_TRUE(eventually([&] { return late.pending() == 1; }));
  scope.cancel();
  ASSERT_TRUE(eventually([&] { return lateChild->isCompleted(); }));
  EXPECT_TRUE(isErrorOf<CancellationException>(lateChild->completionError()));
}

TEST(SupervisorScopeConcurrency, TheHostScopeRunsOnTheDefaultDispatcher) {
  auto& scope = SupervisorScope::hostScope();
  EXPECT_EQ(&scope, &SupervisorScope::hostScope());
  EXPECT_EQ(scope.dispatcher(), Dispatchers::defaultDispatcher());
  std::atomic<Dispatcher*> ranOn{nullptr};
  auto record = [](std::atomic<Dispatcher*>* where) -> Task<void> {
    *where = Dispatcher::current();
    co_return;
  };
  auto job = scope.launch(record(&ranOn));
  ASSERT_TRUE(eventually([&] { return job->isCompleted(); }));
  EXPECT_EQ(ranOn.load(), Dispatchers::defaultDispatcher().get());
}

}  // namespace
}  // namespace corvanta

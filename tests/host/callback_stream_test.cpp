// A callback stream's start: the collection is held back until the start call has made its
// answer, so no callback can come while the host is still inside the call.
#include "corvanta/host/callback_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "CVSDK/CVSDK.h"
#include "tests/core/coroutines/runtime_test_support.h"

namespace corvanta::host {
namespace {

using namespace std::chrono_literals;
using corvanta::testing::eventually;

struct Calls {
  std::atomic<int> items{0};
  std::atomic<int> completions{0};
  std::mutex mutex;
  Any next;

  static void onItem(void* context, CVSDKObject*, CVSDKObject* next) {
    auto* self = static_cast<Calls*>(context);
    {
      std::lock_guard lock(self->mutex);
      self->next = Any::retain(next);
    }
    ++self->items;
  }
  static void onCompletion(void* context, CVSDKObject*) { ++static_cast<Calls*>(context)->completions; }
  static void onCancellation(void*, CVSDKObject*) {}
};

TEST(CallbackStreamConcurrency, TheCollectionWaitsUntilTheStartHasMadeItsAnswer) {
  Calls calls;
  Any stream = callbackStreamToHost(flowOf<ResultState<bool>>({ResultState<bool>::success(true)}));
  auto& object = *static_cast<CallbackStreamObject*>(stream.get());
  const StreamCallbacks callbacks{&Calls::onItem, &Calls::onCompletion, &Calls::onCancellation, &calls};
  {
    CallbackStreamObject::Started started = object.start(callbacks);
    ASSERT_NE(started.cancel.get(), nullptr);
    // The item is ready at once: a collection that were not held back would hand it on now.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(calls.items.load(), 0);
  }
  ASSERT_TRUE(eventually([&] { return calls.items.load() == 1; }));
  {
    std::lock_guard lock(calls.mutex);
    CVSDKBlock_invoke(calls.next.get());
  }
  EXPECT_TRUE(eventually([&] { return calls.completions.load() == 1; }));
}

}  // namespace
}  // namespace corvanta::host

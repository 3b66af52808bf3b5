// A C++ host that uses the installed core directly (CorvantaSDK::corvanta_cxx) and reads streams
// from plain code, as the README shows.
#include <corvanta/core/coroutines/coroutines.h>
#include <corvanta/core/model/result_state.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {

// A continuing stream: a number every few milliseconds until its collection is cancelled.
corvanta::Flow<int> ticks() {
  return corvanta::flow<int>([](corvanta::FlowCollector<int> out) -> corvanta::Task<void> {
    for (int i = 0;; ++i) {
      co_await out.emit(i);
      co_await corvanta::delay(std::chrono::milliseconds(5));
    }
  });
}

// Collects `stream` into `seen`; a coroutine takes its parameters by value.
corvanta::Task<void> countItems(corvanta::Flow<int> stream, std::shared_ptr<std::atomic<int>> seen) {
  auto onItem = [seen](int) { ++*seen; };
  co_await stream.collect(onItem);
}

}  // namespace

int main() {
  const auto result = corvanta::ResultState<std::string>::success("abc");
  if (result.toString() != "Success(data=abc)" || result.hashCode() != 96354) return 1;

  // One value: run the stream's first() to its end on this thread.
  const int first = corvanta::runBlocking(ticks().first());

  // A continuing stream: collect it on the I/O dispatcher, then cancel and wait for the end.
  auto seen = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<corvanta::Job> collection = corvanta::launch(corvanta::Dispatchers::io(), countItems(ticks(), seen));
  while (*seen < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  collection->cancel();
  corvanta::runBlocking(collection->join());
  const int afterCancel = *seen;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  std::cout << "first=" << first << " items=" << afterCancel << '\n';
  return first == 0 && afterCancel >= 3 && *seen == afterCancel && collection->isCompleted() ? 0 : 1;
}

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/core/error/throwable.h"
#include "tests/core/coroutines/runtime_test_support.h"

namespace corvanta {
namespace {

using testing::eventually;
using testing::ExternalOperation;
using testing::Gate;
using namespace std::chrono_literals;

// Values a collection received, readable from the test thread while it runs.
template <class T>
class Received {
 public:
  void add(T value) {
    std::lock_guard lock(mutex_);
    values_.push_back(std::move(value));
  }
  std::vector<T> values() const {
    std::lock_guard lock(mutex_);
    return values_;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return values_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<T> values_;
};

template <class T>
Task<void> collectInto(Flow<T> flow, std::shared_ptr<Received<T>> received) {
  auto add = [received](T value) { received->add(std::move(value)); };
  co_await flow.collect(add);
}

template <class T>
std::vector<T> collectAll(Flow<T> flow) {
  auto received = std::make_shared<Received<T>>();
  runBlocking(collectInto(std::move(flow), received));
  return received->values();
}

std::exception_ptr illegalState(const char* message) {
  return makeError<IllegalStateException>(std::optional<std::string>(message));
}

Task<void> countUp(FlowCollector<int> out, std::shared_ptr<std::atomic<int>> emitted) {
  for (int i = 0;; ++i) {
    co_await out.emit(i);
    ++*emitted;
  }
}

// 0, 1, 2, ... for as long as it is collected; counts the emits that went through.
Flow<int> counting(std::shared_ptr<std::atomic<int>> emitted) {
  return Flow<int>([emitted](FlowCollector<int> out) { return countUp(out, emitted); });
}

TEST(FlowConcurrency, IsColdAndTheOperatorsTransformInOrder) {
  auto emitted = std::make_shared<std::atomic<int>>(0);
  auto source = counting(emitted);
  EXPECT_EQ(emitted->load(), 0);  // nothing runs before collection

  auto seen = std::make_shared<std::vector<int>>();
  auto tens = source.onEach([seen](int value) { seen->push_back(value); }).map([](int value) {
    return std::to_string(value * 10);
  });
  EXPECT_EQ(collectAll(tens.take(3)), (std::vector<std::string>{"0", "10", "20"}));
  EXPECT_EQ(*seen, (std::vector<int>{0, 1, 2}));
  // take stops the endless upstream at once; a second collection runs it afresh.
  EXPECT_EQ(emitted->load(), 2);
  EXPECT_EQ(runBlocking(tens.first()), "0");

  try {
    runBlocking(flowOf<int>({}).first());
    ADD_FAILURE() << "no error";
  } catch (const IllegalStateException& error) {
    EXPECT_EQ(error.message(), "Expected at least one element");
  }
}

// Where a side of a flowOn run stops its thread for a while, longer than the other side watches
// for it at full speed (-1: never).
struct Pauses {
  int producerAt = -1;
  int collectorAt = -1;
};

void pauseAt(int value, int at) {
  if (value == at) std::this_thread::sleep_for(5ms);
}

Task<void> emitOnDispatcherThenFail(FlowCollector<int> out, std::shared_ptr<std::vector<Dispatcher*>> where,
                                    int count, bool fail, int pause) {
  for (int i = 0; i < count; ++i) {
    where->push_back(Dispatcher::current());
    pauseAt(i, pause);
    co_await out.emit(i);
  }
  if (fail) throw IllegalStateException(std::optional<std::string>("producer failed"));
}

struct FlowOnRun {
  std::vector<int> values;
  std::vector<Dispatcher*> producedOn;
  Dispatcher* collectedOn = nullptr;
  Dispatcher* afterwardsOn = nullptr;
  std::string error;
};

Task<void> collectFlowOn(FlowOnRun* run, std::shared_ptr<Dispatcher> home, std::shared_ptr<Dispatcher> there,
                         int count, bool fail, Pauses pauses) {
  co_await switchTo(home);
  auto where = std::make_shared<std::vector<Dispatcher*>>();
  Flow<int> upstream([where, count, fail, pause = pauses.producerAt](FlowCollector<int> out) {
    return emitOnDispatcherThenFail(out, where, count, fail, pause);
  });
  auto take = [run, pause = pauses.collectorAt](int value) {
    run->values.push_back(value);
    run->collectedOn = Dispatcher::current();
    pauseAt(value, pause);
  };
  try {
    co_await upstream.flowOn(there).collect(take);
  } catch (const IllegalStateException& error) {
    run->error = error.message().value_or("");
  }
  run->afterwardsOn = Dispatcher::current();
  run->producedOn = *where;
}

TEST(FlowConcurrency, FlowOnRunsTheUpstreamThereAndPassesItsErrorToTheCollector) {
  struct Case {
    const char* name;
    std::size_t threads;
    int count;  // more items than the buffer holds: the producer waits for the collector on the way
    bool fail;
    Pauses pauses;
  };
  const Case cases[] = {
      {"producer ends", 2, 1000, false, {}},
      {"producer fails", 2, 1000, true, {}},
      // One thread a side: the stream runs at full speed, each side watching the other.
      {"full speed, producer ends", 1, 100000, false, {}},
      {"full speed, producer fails", 1, 100000, true, {}},
      {"full speed with a pause on each side", 1, 100000, false, {50000, 70000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto home = std::make_shared<ThreadPoolDispatcher>("home", c.threads);
    auto there = std::make_shared<ThreadPoolDispatcher>("there", c.threads);
    FlowOnRun run;
    runBlocking(collectFlowOn(&run, home, there, c.count, c.fail, c.pauses));
    ASSERT_EQ(run.values.size(), static_cast<std::size_t>(c.count));
    for (int i = 0; i < c.count; ++i) ASSERT_EQ(run.values[i], i);
    EXPECT_EQ(run.producedOn, std::vector<Dispatcher*>(c.count, there.get()));
    EXPECT_EQ(run.collectedOn, home.get());
    EXPECT_EQ(run.afterwardsOn, home.get());
    EXPECT_EQ(run.error, c.fail ? "producer failed" : "");
  }
}

// Holds the collection at its first item until `gate` opens.
Task<void> holdOnFirst(testing::Gate* gate, std::shared_ptr<std::atomic<bool>> seen) {
  if (!seen->exchange(true)) co_await gate->wait();
}

Task<void> collectHoldingFirst(Flow<int> flow, testing::Gate* gate) {
  auto seen = std::make_shared<std::atomic<bool>>(false);
  auto action = [gate, seen](int) { return holdOnFirst(gate, seen); };
  co_await flow.take(200).collect(action);
}

TEST(FlowConcurrency, TheFlowOnBufferHoldsSixtyFourItemsThenTheProducerWaits) {
  auto emitted = std::make_shared<std::atomic<int>>(0);
  Gate release;
  auto job = launch(Dispatchers::defaultDispatcher(),
                    collectHoldingFirst(counting(emitted).flowOn(Dispatchers::io()), &release));

  // The collector holds item 0; 64 more fill the buffer; the next emit waits.
  ASSERT_TRUE(eventually([&] { return emitted->load() == 1 + 64; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(emitted->load(), 1 + 64);

  release.open();
  ASSERT_TRUE(eventually([&] { return job->isCompleted(); }));
  EXPECT_EQ(job->completionError(), nullptr);
  EXPECT_GE(emitted->load(), 200);
}

Task<void> emitZeroThenMany(FlowCollector<int> out, Gate* firstTaken, Gate* producerDone) {
  co_await out.emit(0);
  co_await firstTaken->wait();
  for (int i = 1; i <= 100; ++i) co_await out.emit(i);
  producerDone->open();
}

// Stays busy with item 0 until the producer has emitted everything.
Task<void> slowOnFirst(std::shared_ptr<Received<int>> into, Gate* firstTaken, Gate* producerDone, int value) {
  into->add(value);
  if (value == 0) {
    firstTaken->open();
    co_await producerDone->wait();
  }
}

Task<void> collectSlowly(Flow<int> flow, std::shared_ptr<Received<int>> into, Gate* firstTaken, Gate* producerDone) {
  auto action = [into, firstTaken, producerDone](int value) {
    return slowOnFirst(into, firstTaken, producerDone, value);
  };
  co_await flow.collect(action);
}

TEST(FlowConcurrency, ConflationHandsASlowCollectorOnlyTheNewestValue) {
  Gate firstTaken;
  Gate producerDone;
  Flow<int> upstream([&firstTaken, &producerDone](FlowCollector<int> out) {
    return emitZeroThenMany(out, &firstTaken, &producerDone);
  });
  auto received = std::make_shared<Received<int>>();
  runBlocking(collectSlowly(upstream.conflate(), received, &firstTaken, &producerDone));
  EXPECT_EQ(received->values(), (std::vector<int>{0, 100}));
}

// The step of the latest-wins test: waits for the answer of the operation for `value`.
Task<std::string> answerFor(std::shared_ptr<std::map<int, ExternalOperation<std::string>>> operations, int value) {
  co_return co_await operations->at(value).wait();
}

Task<void> emitOneThenTwo(FlowCollector<int> out, Gate* next) {
  co_await out.emit(1);
  co_await next->wait();
  co_await out.emit(2);
}

TEST(FlowConcurrency, LatestWinsCancelsTheRunningStepAndNeverEmitsItsResult) {
  auto operations = std::make_shared<std::map<int, ExternalOperation<std::string>>>();
  (*operations)[1];
  (*operations)[2];
  Gate secondValue;
  Flow<int> upstream([&secondValue](FlowCollector<int> out) { return emitOneThenTwo(out, &secondValue); });
  auto latest = upstream.mapLatest([operations](int value) { return answerFor(operations, value); });

  auto received = std::make_shared<Received<std::string>>();
  auto job = launch(Dispatchers::io(), collectInto(latest, received));
  ASSERT_TRUE(eventually([&] { return (*operations)[1].pending() == 1; }));

  secondValue.open();
  ASSERT_TRUE(eventually([&] { return (*operations)[2].pending() == 1; }));
  // The step for 1 was cancelled: its answer arrives too late and is never emitted.
  EXPECT_FALSE((*operations)[1].answer("one"));
  EXPECT_TRUE((*operations)[2].answer("two"));
  ASSERT_TRUE(eventually([&] { return job->isCompleted(); }));
  EXPECT_EQ(job->completionError(), nullptr);
  EXPECT_EQ(received->values(), (std::vector<std::string>{"two"}));
}

Task<void> emitZeroThenTwoHundred(FlowCollector<int> out, Gate* firstTaken, Gate* producerDone) {
  co_await out.emit(0);
  co_await firstTaken->wait();
  for (int i = 1; i <= 200; ++i) co_await out.emit(i);
  producerDone->open();
}

Task<int> sameValue(int value) { co_return value; }

TEST(FlowConcurrency, AFullLatestWinsBufferKeepsOnlyTheNewestValueWaiting) {
  Gate firstTaken;
  Gate producerDone;
  Flow<int> upstream([&firstTaken, &producerDone](FlowCollector<int> out) {
    return emitZeroThenTwoHundred(out, &firstTaken, &producerDone);
  });
  auto received = std::make_shared<Received<int>>();
  // The collector holds item 0 until every value has been produced: 1..64 fill the buffer and
  // each newer value replaces the one waiting to enter it.
  runBlocking(collectSlowly(upstream.mapLatest([](int value) { return sameValue(value); }), received, &firstTaken,
                            &producerDone));
  std::vector<int> expected{0};
  for (int i = 1; i <= 64; ++i) expected.push_back(i);
  expected.push_back(200);
  EXPECT_EQ(received->values(), expected);
}

Task<std::string> failingStep(int value) {
  if (value == 2) throw IllegalStateException(std::optional<std::string>("step failed"));
  co_return std::to_string(value);
}

TEST(FlowConcurrency, LatestWinsLosesNoValueOfAStepThatDoesNotWaitAndStopsAtAFailingStep) {
  auto numbers = flowOf<int>({1, 3, 4, 5}).mapLatest([](int value) { return failingStep(value); });
  EXPECT_EQ(collectAll(numbers), (std::vector<std::string>{"1", "3", "4", "5"}));

  auto values = flowOf<int>({1, 2, 3}).mapLatest([](int value) { return failingStep(value); });
  try {
    collectAll(values);
    ADD_FAILURE() << "no error";
  } catch (const IllegalStateException& error) {
    EXPECT_EQ(error.message(), "step failed");
  }
}

// --- catchError ---------------------------------------------------------------------------------

enum class Fault { None, UpstreamError, UpstreamCancellation, DownstreamError };

Task<void> emitThenFault(FlowCollector<int> out, Fault fault) {
  co_await out.emit(1);
  if (fault == Fault::UpstreamError) std::rethrow_exception(illegalState("upstream failed"));
  if (fault == Fault::UpstreamCancellation) std::rethrow_exception(makeCancellation("cancelled by the operation"));
}

Task<void> emitFallback(std::shared_ptr<std::vector<std::string>> handled, std::exception_ptr error,
                        FlowCollector<int> out) {
  handled->push_back(errorMessage(error).value_or(""));
  co_await out.emit(-1);
}

TEST(FlowConcurrency, CatchErrorHandlesUpstreamErrorsOnly) {
  struct Case {
    const char* name;
    Fault fault;
    std::vector<int> values;
    std::vector<std::string> handled;
    std::string error;  // message of the error that ends the collection
  };
  const Case cases[] = {
      {"no error", Fault::None, {1}, {}, ""},
      {"upstream error becomes items", Fault::UpstreamError, {1, -1}, {"upstream failed"}, ""},
      {"a cancellation the operation raised itself is caught", Fault::UpstreamCancellation, {1, -1},
       {"cancelled by the operation"}, ""},
      {"downstream error passes through", Fault::DownstreamError, {}, {}, "downstream failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto handled = std::make_shared<std::vector<std::string>>();
    Flow<int> upstream([fault = c.fault](FlowCollector<int> out) { return emitThenFault(out, fault); });
    auto caught = upstream.catchError(
        [handled](std::exception_ptr error, FlowCollector<int> out) { return emitFallback(handled, error, out); });
    std::vector<int> values;
    std::string error;
    auto downstreamFails = c.fault == Fault::DownstreamError;
    try {
      values = collectAll(caught.onEach([downstreamFails](int) {
        if (downstreamFails) std::rethrow_exception(illegalState("downstream failed"));
      }));
    } catch (const Exception& thrown) {
      error = thrown.message().value_or("");
    }
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(*handled, c.handled);
    EXPECT_EQ(error, c.error);
  }
}

Task<void> waitForever(FlowCollector<int> out, ExternalOperation<int>* operation) {
  co_await out.emit(co_await operation->wait());
}

TEST(FlowConcurrency, CancellingACollectionStopsItsUpstreamAndIsNeverCaught) {
  ExternalOperation<int> operation;
  auto handled = std::make_shared<std::vector<std::string>>();
  Flow<int> upstream([&operation](FlowCollector<int> out) { return waitForever(out, &operation); });
  auto flow = upstream.flowOn(Dispatchers::io()).catchError(
      [handled](std::exception_ptr error, FlowCollector<int> out) { return emitFallback(handled, error, out); });
  auto received = std::make_shared<Received<int>>();
  auto job = launch(Dispatchers::defaultDispatcher(), collectInto(flow, received));
  ASSERT_TRUE(eventually([&] { return operation.pending() == 1; }));

  job->cancel();
  ASSERT_TRUE(eventually([&] { return job->isCompleted(); }));
  EXPECT_TRUE(isErrorOf<CancellationException>(job->completionError()));
  EXPECT_TRUE(handled->empty());
  EXPECT_FALSE(operation.answer(5));  // the producer's wait ended with the collection
  EXPECT_EQ(received->size(), 0u);
}

Task<void> emitTenThenWait(FlowCollector<int> out, std::shared_ptr<std::atomic<int>> emitted,
                           ExternalOperation<int>* operation) {
  for (int i = 0; i < 10; ++i) {
    co_await out.emit(i);
    ++*emitted;
  }
  co_await operation->wait();
}

// Holds item 0 in a wait that cancellation does not cut short (as a host holding an item does).
Task<void> holdFirstUncancellably(std::shared_ptr<Received<int>> into, Gate* release, int value) {
  into->add(value);
  if (value == 0) co_await release->waitNonCancellable();
}

Task<void> collectHoldingFirstUncancellably(Flow<int> flow, std::shared_ptr<Received<int>> into, Gate* release) {
  auto action = [into, release](int value) { return holdFirstUncancellably(into, release, value); };
  co_await flow.collect(action);
}

TEST(FlowConcurrency, ItemsAlreadyBufferedAreStillHandedOutAfterCancellation) {
  auto emitted = std::make_shared<std::atomic<int>>(0);
  ExternalOperation<int> operation;
  Gate release;
  Flow<int> upstream([emitted, &operation](FlowCollector<int> out) {
    return emitTenThenWait(out, emitted, &operation);
  });
  auto received = std::make_shared<Received<int>>();
  auto job = launch(Dispatchers::defaultDispatcher(),
                    collectHoldingFirstUncancellably(upstream.flowOn(Dispatchers::io()), received, &release));
  ASSERT_TRUE(eventually([&] { return operation.pending() == 1; }));
  EXPECT_EQ(emitted->load(), 10);
  // Items 1 to 9 wait in the buffer behind the one the collector holds.
  ASSERT_TRUE(eventually([&] { return received->size() == 1; }));

  job->cancel();
  // The collector still holds item 0, so the collection cannot end yet.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(job->isCompleted());
  release.open();
  ASSERT_TRUE(eventually([&] { return job->isCompleted(); }));
  EXPECT_TRUE(isErrorOf<CancellationException>(job->completionError()));
  EXPECT_EQ(received->values(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_FALSE(operation.answer(1));
}

// ---- a receiver whose cancellation races a sender -------------------------------------------

Task<void> receiveOne(std::shared_ptr<Channel<int>> channel, std::shared_ptr<std::optional<int>> got) {
  *got = co_await channel->receive();
}

// On one event loop, so the order is fixed: the receiver waits on the empty channel; it is
// cancelled, and before it runs again a sender, finding its wait already ended, buffers an item.
// Whether the item went into the buffer before the cancellation or just after it, a cancelled
// receiver hands out what is buffered.
Task<void> cancelTheWaitingReceiverThenSend(std::shared_ptr<Channel<int>> channel,
                                            std::shared_ptr<std::optional<int>> got, bool* receiverWasWaiting) {
  CoroutineContext context = co_await currentContext();
  auto receiver = launch(context.dispatcher, receiveOne(channel, got));
  Gate afterReceiverWaits;
  context.dispatcher->post([&afterReceiverWaits] { afterReceiverWaits.open(); });  // queued behind its start
  co_await afterReceiverWaits.wait();
  *receiverWasWaiting = !receiver->isCompleted() && !got->has_value();

  receiver->cancel();
  co_await channel->send(7);
  co_await receiver->joinNonCancellable();
}

TEST(ChannelCancellation, AnItemBufferedAsTheWaitingReceiverIsCancelledIsStillHandedOut) {
  auto channel = std::make_shared<Channel<int>>(4);
  auto got = std::make_shared<std::optional<int>>();
  bool receiverWasWaiting = false;
  runBlocking(cancelTheWaitingReceiverThenSend(channel, got, &receiverWasWaiting));
  ASSERT_TRUE(receiverWasWaiting);
  EXPECT_EQ(*got, std::optional<int>(7));
  EXPECT_EQ(channel->size(), 0u);
}

// A collection through flowOn whose collector holds item 0 (as a host holding an item does) when
// it is cancelled; `afterCancel` runs before the item is let go. Returns what the collector got
// and the error the collection ended with.
struct HeldCancellation {
  std::vector<int> received;
  std::exception_ptr error;
};

HeldCancellation cancelWhileHoldingFirst(Flow<int> upstream, const std::function<void()>& afterCancel) {
  Gate release;
  auto received = std::make_shared<Received<int>>();
  auto job = launch(Dispatchers::defaultDispatcher(),
                    collectHoldingFirstUncancellably(upstream.flowOn(Dispatchers::io()), received, &release));
  EXPECT_TRUE(eventually([&] { return received->size() == 1; }));
  job->cancel();
  afterCancel();
  release.open();
  EXPECT_TRUE(eventually([&] { return job->isCompleted(); }));
  return {received->values(), job->completionError()};
}

TEST(FlowConcurrency, ACancelledCollectionEndsAsTheCancellationEvenWhenItsUpstreamHadEnded) {
  // One item, then the producer ends and closes the buffer while the collector still holds it.
  auto ended = std::make_shared<std::atomic<bool>>(false);
  Flow<int> single = flowOf<int>({0}).onEach([ended](int) { *ended = true; });
  auto outcome = cancelWhileHoldingFirst(single, [&] {
    ASSERT_TRUE(eventually([&] { return ended->load(); }));
    std::this_thread::sleep_for(20ms);  // lets the producer close the buffer
  });
  EXPECT_EQ(outcome.received, std::vector<int>{0});
  EXPECT_TRUE(isErrorOf<CancellationException>(outcome.error));
}

Task<void> emitZeroThenOneAfterGate(FlowCollector<int> out, Gate* gate, std::shared_ptr<std::atomic<int>> second) {
  co_await out.emit(0);
  co_await gate->waitNonCancellable();
  try {
    co_await out.emit(1);
    *second = 1;
  } catch (const CancellationException&) {
    *second = 2;
    throw;
  }
}

TEST(FlowConcurrency, AnItemEmittedAfterTheCancelNeverEntersTheBuffer) {
  Gate gate;
  auto second = std::make_shared<std::atomic<int>>(0);  // 1: emit went through, 2: it was refused
  Flow<int> upstream([&gate, second](FlowCollector<int> out) { return emitZeroThenOneAfterGate(out, &gate, second); });
  auto outcome = cancelWhileHoldingFirst(upstream, [&] {
    gate.open();
    ASSERT_TRUE(eventually([&] { return second->load() != 0; }));
  });
  EXPECT_EQ(second->load(), 2);
  EXPECT_EQ(outcome.received, std::vector<int>{0});
  EXPECT_TRUE(isErrorOf<CancellationException>(outcome.error));
}

}  // namespace
}  // namespace corvanta

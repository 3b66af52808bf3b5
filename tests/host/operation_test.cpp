// Suspendable operations, host-implemented protocols and streams across the boundary, driven
// from C++ the way the families' exported members drive them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "CVSDK/CVSDK.h"
#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/core/coroutines/suspend_cancellable.h"
#include "corvanta/host/bridge.h"

namespace corvanta::host {
namespace {

using namespace std::chrono_literals;

// What a completion handler received, for waiting on it from the test.
struct Received {
  std::mutex mutex;
  std::condition_variable changed;
  // Counts how many times the handler ran, so the tests can prove it ran exactly once.
  int calls = 0;
  Any result;
  Any error;
  // The thread the handler ran on, used to tell a completion made before return from one made on
  // another thread.
  std::thread::id thread;

  static void onResult(void* context, CVSDKObject* result, CVSDKObject* error) {
    auto* self = static_cast<Received*>(context);
    std::lock_guard lock(self->mutex);
    ++self->calls;
    // The handler's arguments are retained, so they can be read after the handler has returned.
    self->result = Any::retain(result);
    self->error = Any::retain(error);
    self->thread = std::this_thread::get_id();
    self->changed.notify_all();
  }
  // Handlers of the error-only shape are recorded like the result shape, with no result.
  static void onError(void* context, CVSDKObject* error) { onResult(context, nullptr, error); }

  void await() {
    std::unique_lock lock(mutex);
    // A fatal assertion here returns only from await. The test then goes on and fails on its own
    // checks.
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return calls > 0; }));
  }
  int count() {
    std::lock_guard lock(mutex);
    return calls;
  }
};

// Finishes without suspending, so the whole operation completes inside startOperation.
Task<std::int32_t> answerAtOnce(std::int32_t value) { co_return value; }
Task<void> failAtOnce(std::exception_ptr error) {
  // The error is thrown inside the coroutine body, so the task carries it as its result. The
  // co_return below is what makes this function a coroutine.
  std::rethrow_exception(error);
  co_return;
}

// Completes from a thread of its own after a short while.
Task<std::int32_t> answerLater(std::int32_t value) {
  // A detached thread resumes the wait after 20 ms, so the answer always arrives on a thread other
  // than the caller's.
  auto wait = suspendCancellable<std::int32_t>([value](Completion<std::int32_t> done) {
    std::thread([done, value] {
      std::this_thread::sleep_for(20ms);
      done.resume(value);
    }).detach();
  });
  co_return co_await wait;
}

// ---- host -> library ------------------------------------------------------------------------

TEST(HostOperation, FinishedWithoutWaitingCompletesBeforeReturn) {
  Received received;
  startOperation("answer", &Received::onResult, &received, [] { return answerAtOnce(42); });
  // The handler has already run, on this thread, by the time startOperation returns.
  ASSERT_EQ(received.count(), 1);
  EXPECT_EQ(received.thread, std::this_thread::get_id());
  EXPECT_EQ(received.error.get(), nullptr);
  // An int32 result reaches the host boxed as a CVSDKInt.
  EXPECT_TRUE(CVSDKBase_isKindOfClass(received.result.get(), CVSDKInt_class()));
  EXPECT_EQ(CVSDKNumber_intValue(received.result.get()), 42);
}

TEST(HostOperation, EveryFailureReachesTheHandlerInItsOutboundForm) {
  auto library = makeError<IllegalStateException>(std::string("library"));
  // A host-made error, with domain "HostDomain" and code 9.
  auto hostError = make<ErrorObject>("HostDomain", 9, nullptr);
  // Wraps the host error so it can be thrown inside the library; on the way out it must come back
  // unwrapped.
  auto fromHostError = errorFromHost(hostError.get(), "error");
  struct Case {
    const char* name;
    std::function<Task<void>()> make;
    CVSDKObject* expectedError;    // the exact object, when there is one to expect
    CVSDKObject* expectedWrapped;  // else the error object the CVSDKError carries
  };
  // The handle is held so that the library error keeps one handle, which the wrapped error is
  // expected to carry.
  Any libraryHandle = throwableToHost(library);
  // A library error arrives wrapped in a CVSDKError. A host error arrives as the host's own
  // object. A throw while the task is being made arrives wrapped as an unchecked exception.
  const Case cases[] = {
      {"library error", [&] { return failAtOnce(library); }, nullptr, libraryHandle.get()},
      {"host error", [&] { return failAtOnce(fromHostError); }, hostError.get(), nullptr},
      {"failure before the task", []() -> Task<void> { throwNullParameter("flow"); }, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Received received;
    startOperation("op", &Received::onError, &received, c.make);
    ASSERT_EQ(received.count(), 1);  // all of them end without waiting
    ASSERT_NE(received.error.get(), nullptr);
    if (c.expectedError) {
      EXPECT_EQ(received.error.get(), c.expectedError);
    }
    if (c.expectedWrapped) {
      EXPECT_EQ(CVSDKError_sdkException(received.error.get()), c.expectedWrapped);
    }
    if (!c.expectedError && !c.expectedWrapped) {
      EXPECT_TRUE(CVSDKBase_isKindOfClass(CVSDKError_sdkException(received.error.get()),
                                          CVSDKUncheckedException_class()));
    }
  }
}

TEST(HostOperationConcurrency, WaitingOperationCompletesOnTheFinishingThread) {
  Received received;
  startOperation("later", &Received::onResult, &received, [] { return answerLater(7); });
  received.await();
  // Leaves room for a second, wrong call to the handler before the count is checked.
  std::this_thread::sleep_for(20ms);  // a second call would come now
  EXPECT_EQ(received.count(), 1);
  // A waiting operation is finished by the thread that resumed it, here answerLater's detached
  // thread.
  EXPECT_NE(received.thread, std::this_thread::get_id());
  EXPECT_EQ(CVSDKNumber_intValue(received.result.get()), 7);
}

struct Adder {
  std::int32_t base = 40;
  // Suspends on answerLater, then reads base, so the Adder must still be alive when the wait ends.
  Task<std::int32_t> addLater(std::int32_t n) {
    std::int32_t later = co_await answerLater(n);
    co_return base + later;  // reads the receiver after the wait
  }
};

TEST(HostOperationConcurrency, TheReceiverLivesAsLongAsItsOperation) {
  Received received;
  {
    auto adder = std::make_shared<Adder>();
    // holding keeps the shared Adder alive for as long as the task runs; without it the wait would
    // read a freed receiver.
    startOperation("add", &Received::onResult, &received, [&] { return holding(adder, adder->addLater(2)); });
  }  // the caller's reference is gone while the operation waits
  received.await();
  // 40 from base plus the 2 passed in gives 42.
  EXPECT_EQ(CVSDKNumber_intValue(received.result.get()), 42);
}

// The handler notes whether the receiver was still alive when it ran.
struct ReleasedBeforeHandler {
  // A weak_ptr watches the receiver without keeping it alive.
  std::weak_ptr<Adder> receiver;
  std::atomic<bool> aliveInHandler{true};
  Received received;

  static void onResult(void* context, CVSDKObject* result, CVSDKObject* error) {
    auto* self = static_cast<ReleasedBeforeHandler*>(context);
    // Checks the receiver before passing the result on.
    self->aliveInHandler = !self->receiver.expired();
    Received::onResult(&self->received, result, error);
  }
};

TEST(HostOperationConcurrency, TheOperationLetsGoOfItsReceiverBeforeTheHandlerRuns) {
  ReleasedBeforeHandler probe;
  {
    auto adder = std::make_shared<Adder>();
    probe.receiver = adder;
    startOperation("add", &ReleasedBeforeHandler::onResult, &probe, [&] { return holding(adder, adder->addLater(2)); });
  }  // the operation, finishing on another thread, holds the last reference
  probe.received.await();
  EXPECT_EQ(CVSDKNumber_intValue(probe.received.result.get()), 42);
  // The operation dropped its hold on the receiver before calling the handler, so the handler sees
  // the receiver already gone.
  EXPECT_FALSE(probe.aliveInHandler.load());
}

// ---- library -> host: a host object's suspendable function ----------------------------------

// A host object that keeps the library's completion block for the test to answer.
struct PendingAnswer {
  std::mutex mutex;
  std::condition_variable arrived;
  Any block;

  std::function<void(CVSDKObject*)> call() {
    // The library calls this with the completion block. The block is retained so the test thread
    // can answer it later.
    return [this](CVSDKObject* completion) {
      std::lock_guard lock(mutex);
      block = Any::retain(completion);
      arrived.notify_all();
    };
  }
  Any take() {
    std::unique_lock lock(mutex);
    // Waits up to 10 s for the block. After a timeout it returns an empty handle.
    arrived.wait_for(lock, 10s, [&] { return static_cast<bool>(block); });
    return block;
  }
};

// awaitHost suspends until the host answers the block and converts the boxed answer to an int32.
Task<std::int32_t> askHost(std::function<void(CVSDKObject*)> call) { return awaitHost<std::int32_t>(std::move(call)); }

TEST(HostProtocolConcurrency, AnswersFromAnyThreadAreTakenInOnce) {
  auto libraryError = makeError<IllegalStateException>(std::string("went out"));
  Any libraryHandle = throwableToHost(libraryError);
  auto hostError = make<ErrorObject>("HostDomain", 1, nullptr);
  struct Case {
    const char* name;
    std::function<void(CVSDKObject* block)> answer;
    std::optional<std::int32_t> value;
    std::function<void(const std::exception_ptr&)> checkError;
  };
  const Case cases[] = {
      {"a boxed result", [](CVSDKObject* b) { CVSDKBlock_invokeWithResult_error(b, Any(toHost(5)).get(), nullptr); }, 5,
       nullptr},
      {"the library's own error comes back as itself",
       [&](CVSDKObject* b) {
         // The Handler form of a library error carries the library's throwable, so the library
         // takes back that same error.
         Any e = errorToHost(libraryError, ErrorForm::Handler);
         CVSDKBlock_invokeWithResult_error(b, nullptr, e.get());
       },
       std::nullopt, [&](const std::exception_ptr& e) { EXPECT_EQ(asThrowable(e), asThrowable(libraryError)); }},
      {"a host error keeps the host's object",
       [&](CVSDKObject* b) { CVSDKBlock_invokeWithResult_error(b, nullptr, hostError.get()); }, std::nullopt,
       [&](const std::exception_ptr& e) {
         // A host error arrives as a HostError holding the host's own object, not a copy.
         const auto* host = dynamic_cast<const HostError*>(asThrowable(e));
         ASSERT_NE(host, nullptr);
         EXPECT_EQ(host->hostError().get(), hostError.get());
       }},
      {"a result of the wrong kind", [](CVSDKObject* b) {
         // A string where an int32 is expected fails the wait with IllegalArgumentException.
         Any text = toHost(std::string("five"));
         CVSDKBlock_invokeWithResult_error(b, text.get(), nullptr);
       },
       std::nullopt, [](const std::exception_ptr& e) { EXPECT_TRUE(isErrorOf<IllegalArgumentException>(e)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PendingAnswer pending;
    std::thread host([&] {
      Any block = pending.take();
      c.answer(block.get());
      // A second answer arrives after the first was taken in, and a one-shot block must ignore it.
      CVSDKBlock_invokeWithResult_error(block.get(), Any(toHost(99)).get(), nullptr);  // ignored
    });
    std::optional<std::int32_t> value;
    std::exception_ptr error;
    std::thread::id resumedOn;
    try {
      // The call and the output pointer are passed as parameters, not captures: a coroutine frame
      // copies parameters, while a lambda's captures would be gone before the coroutine runs.
      value = runBlocking([](std::function<void(CVSDKObject*)> call, std::thread::id* on) -> Task<std::int32_t> {
        Task<std::int32_t> asking = askHost(std::move(call));
        std::int32_t v = co_await std::move(asking);
        *on = std::this_thread::get_id();
        co_return v;
      }(pending.call(), &resumedOn));
    } catch (...) {
      error = std::current_exception();
    }
    host.join();
    EXPECT_EQ(value, c.value);
    if (c.checkError) c.checkError(error);
    if (c.value) {
      // An answer given from the host's thread still resumes the coroutine on the thread that runs
      // runBlocking.
      EXPECT_EQ(resumedOn, std::this_thread::get_id());  // the library's own thread
    }
  }
}

TEST(HostProtocol, CompletionWithResultAndErrorIsRefusedWithoutUsingTheBlock) {
  PendingAnswer pending;
  std::atomic<int> failures{0};
  // A captureless lambda can act as the C handler. It counts reports through the context pointer.
  CVSDKBase_setFailureHandler_context([](void* c, const char*, CVSDKObject*) { ++*static_cast<std::atomic<int>*>(c); },
                                      &failures);
  std::thread host([&] {
    Any block = pending.take();
    Any error = make<ErrorObject>("HostDomain", 1, nullptr);
    // Giving both a result and an error is refused and reported. The block stays unused, so a
    // correct answer can still follow.
    CVSDKBlock_invokeWithResult_error(block.get(), Any(toHost(1)).get(), error.get());
    EXPECT_FALSE(CVSDKBlock_isUsed(block.get()));
    CVSDKBlock_invokeWithResult_error(block.get(), Any(toHost(2)).get(), nullptr);
  });
  // Only the second, correct answer counts.
  EXPECT_EQ(runBlocking(askHost(pending.call())), 2);
  host.join();
  CVSDKBase_setFailureHandler_context(nullptr, nullptr);
  // The one refused call is the only report.
  EXPECT_EQ(failures.load(), 1);
}

TEST(HostProtocol, OneShotBlocksOfEveryShapeCountOnlyTheFirstRightCall) {
  using Shape = BlockObject::Shape;
  struct Case {
    Shape shape;
    std::function<void(CVSDKObject*)> rightCall;
    std::function<void(CVSDKObject*)> wrongCall;
  };
  const Case cases[] = {
      {Shape::Plain, [](CVSDKObject* b) { CVSDKBlock_invoke(b); },
       [](CVSDKObject* b) { CVSDKBlock_invokeWithError(b, nullptr); }},
      {Shape::ResultOrError, [](CVSDKObject* b) { CVSDKBlock_invokeWithResult_error(b, CVSDKUnit_unit(), nullptr); },
       [](CVSDKObject* b) { CVSDKBlock_invoke(b); }},
      {Shape::ErrorOnly, [](CVSDKObject* b) { CVSDKBlock_invokeWithError(b, nullptr); },
       [](CVSDKObject* b) { CVSDKBlock_invokeWithResult_error(b, nullptr, nullptr); }},
  };
  std::atomic<int> failures{0};
  CVSDKBase_setFailureHandler_context([](void* c, const char*, CVSDKObject*) { ++*static_cast<std::atomic<int>*>(c); },
                                      &failures);
  for (const Case& c : cases) {
    int runs = 0;
    // The callback counts runs; the wrong call and the second right call must not add to it.
    auto block = make<BlockObject>(c.shape, [&runs](Any, Any) { ++runs; });
    // A call of the wrong shape is reported and does not use up the block.
    c.wrongCall(block.get());
    EXPECT_EQ(runs, 0);
    c.rightCall(block.get());
    // A repeated right call is ignored without a report.
    c.rightCall(block.get());
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(CVSDKBlock_isUsed(block.get()));
  }
  CVSDKBase_setFailureHandler_context(nullptr, nullptr);
  // One report per case, each from its wrong call, three cases in all.
  EXPECT_EQ(failures.load(), 3);  // only the wrong shapes were reported
}

// ---- streams --------------------------------------------------------------------------------

// A host collector that holds each item's completion until the test answers it.
struct HostCollector {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::int32_t> items;
  std::vector<Any> pending;  // unanswered completions

  // Stores each item and keeps its completion unanswered, so the flow cannot go on until the test
  // answers it.
  static void emit(void* context, CVSDKObject* value, CVSDKObject* completion) {
    auto* self = static_cast<HostCollector*>(context);
    std::lock_guard lock(self->mutex);
    self->items.push_back(CVSDKNumber_intValue(value));
    self->pending.push_back(Any::retain(completion));
    self->changed.notify_all();
  }
  Any awaitItem(std::size_t count) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, 10s, [&] { return items.size() >= count; });
    // Returns the newest completion, or null if the wait timed out before any item came.
    return pending.empty() ? nullptr : pending.back();
  }
  std::size_t itemCount() {
    std::lock_guard lock(mutex);
    return items.size();
  }
  Ref<HostCollectorObject> object() {
    return make<HostCollectorObject>(
        CVSDKFlowCollectorFunctions{sizeof(CVSDKFlowCollectorFunctions), this, nullptr, &HostCollector::emit});
  }
};

Flow<std::int32_t> threeNumbers() {
  return flow<std::int32_t>([](FlowCollector<std::int32_t> out) -> Task<void> {
    // Each emit suspends until the collector answers, so the items come one at a time.
    for (std::int32_t i = 1; i <= 3; ++i) co_await out.emit(i);
  });
}

TEST(HostFlowConcurrency, NextItemOnlyAfterTheHostAnsweredThePrevious) {
  Any flowHandle = toHost(threeNumbers());
  // A library flow handed to the host conforms to the host's Flow protocol.
  EXPECT_TRUE(CVSDKBase_conformsToProtocol(flowHandle.get(), CVSDKFlow_protocol()));
  HostCollector collector;
  auto sink = collector.object();
  Received received;
  CVSDKFlow_collectCollector_completionHandler(flowHandle.get(), sink.get(), &Received::onError, &received);
  for (std::size_t n = 1; n <= 3; ++n) {
    Any completion = collector.awaitItem(n);
    // Gives time for a next item to arrive, so an early one would show up in the count.
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(collector.itemCount(), n);  // nothing more until this item is answered
    // The answer comes from another thread, which is joined before the next item is awaited.
    std::thread([completion] { CVSDKBlock_invokeWithError(completion.get(), nullptr); }).join();
  }
  received.await();
  EXPECT_EQ(received.error.get(), nullptr);
  EXPECT_EQ(collector.items, (std::vector<std::int32_t>{1, 2, 3}));
}

TEST(HostFlowConcurrency, AnErrorAnswerEndsTheCollectionWithThatVeryError) {
  Any flowHandle = toHost(threeNumbers());
  HostCollector collector;
  auto sink = collector.object();
  Received received;
  CVSDKFlow_collectCollector_completionHandler(flowHandle.get(), sink.get(), &Received::onError, &received);
  Any completion = collector.awaitItem(1);
  auto stop = make<ErrorObject>("HostDomain", 2, nullptr);
  // Answering an item with an error stops the flow after that item.
  CVSDKBlock_invokeWithError(completion.get(), stop.get());
  received.await();
  // The collection ends with the host's very error object, not a wrapped copy.
  EXPECT_EQ(received.error.get(), stop.get());
  EXPECT_EQ(collector.itemCount(), 1u);
}

// A host flow that emits the numbers it was made with, each after the previous was taken.
struct HostNumbers {
  std::vector<std::int32_t> numbers;
  // A null failWith ends the stream normally; an error here ends it with that error.
  Any failWith;  // a CVSDKError to end with, or null
  std::thread producer;

  static void collect(void* context, CVSDKObject* collector, CVSDKObject* completion) {
    auto* self = static_cast<HostNumbers*>(context);
    // The producer thread holds its own references to the collector and the completion, which stay
    // alive until it ends.
    self->producer = std::thread([self, c = Any::retain(collector), done = Any::retain(completion)] {
      for (std::int32_t n : self->numbers) {
        Received taken;
        CVSDKFlowCollector_emitValue_completionHandler(c.get(), Any(toHost(n)).get(), &Received::onError, &taken);
        // Each value waits until the library has taken it before the next one is sent.
        taken.await();
        if (taken.error) {
          // If the library refuses an item, the stream ends with that error and sends no more.
          CVSDKBlock_invokeWithError(done.get(), taken.error.get());
          return;
        }
      }
      // Ends the stream, normally or with failWith when it is set.
      CVSDKBlock_invokeWithError(done.get(), self->failWith.get());
    });
  }
  ~HostNumbers() {
    // Joins the producer so the thread never outlives the object it reads.
    if (producer.joinable()) producer.join();
  }
};

Task<std::vector<std::int32_t>> collectAll(Flow<std::int32_t> numbers) {
  // The emitted numbers are gathered through a shared pointer, so the copied callback and this
  // frame see the same vector.
  auto out = std::make_shared<std::vector<std::int32_t>>();
  // The task is made outside the co_await expression: g++ 12 destroys a temporary with a
  // non-trivial destructor there twice.
  Task<void> collecting = numbers.collect([out](std::int32_t n) { out->push_back(n); });
  co_await std::move(collecting);
  co_return *out;
}

TEST(HostFlowConcurrency, TheLibraryCollectsAHostFlow) {
  HostNumbers host{{4, 5, 6}, nullptr, {}};
  Any handle =
      make<HostFlowObject>(CVSDKFlowFunctions{sizeof(CVSDKFlowFunctions), &host, nullptr, &HostNumbers::collect});
  // Turns the host flow into a library Flow; collecting it calls HostNumbers::collect.
  auto numbers = fromHost<Flow<std::int32_t>>(handle.get(), "flow");
  EXPECT_EQ(runBlocking(collectAll(numbers)), (std::vector<std::int32_t>{4, 5, 6}));
}

// A host flow that ends its stream without waiting for its one item to be taken.
void emitOneAndEnd(void*, CVSDKObject* collector, CVSDKObject* completion) {
  Any value = toHost(std::int32_t{8});
  // Emits with a handler that does nothing, so the flow does not wait for the item to be taken.
  CVSDKFlowCollector_emitValue_completionHandler(collector, value.get(), [](void*, CVSDKObject*) {}, nullptr);
  // Ends the stream at once, while the item is still with the collector.
  CVSDKBlock_invokeWithError(completion, nullptr);
}

TEST(HostFlowConcurrency, AHostFlowEndingEarlyWaitsForTheItemOnItsWay) {
  Any source = make<HostFlowObject>(CVSDKFlowFunctions{sizeof(CVSDKFlowFunctions), nullptr, nullptr, &emitOneAndEnd});
  HostCollector collector;
  auto sink = collector.object();
  Received received;
  CVSDKFlow_collectCollector_completionHandler(source.get(), sink.get(), &Received::onError, &received);
  Any completion = collector.awaitItem(1);
  std::this_thread::sleep_for(10ms);
  // The collection does not finish while the host still holds the item's completion.
  EXPECT_EQ(received.count(), 0);  // the item is still on its way
  CVSDKBlock_invokeWithError(completion.get(), nullptr);
  received.await();
  EXPECT_EQ(received.error.get(), nullptr);
  // The one item comes through even though the host flow had already ended.
  EXPECT_EQ(collector.items, std::vector<std::int32_t>{8});
}

TEST(HostFlowConcurrency, AHostFlowFailingEndsTheLibrarysCollectionWithAHostError) {
  HostNumbers host{{1}, make<ErrorObject>("HostDomain", 3, nullptr), {}};
  Any handle =
      make<HostFlowObject>(CVSDKFlowFunctions{sizeof(CVSDKFlowFunctions), &host, nullptr, &HostNumbers::collect});
  auto numbers = fromHost<Flow<std::int32_t>>(handle.get(), "flow");
  try {
    // The host flow sends 1 and then ends with its error, so this collection must throw.
    runBlocking(collectAll(numbers));
    ADD_FAILURE() << "the collection should fail";
  } catch (const HostError& e) {
    // The producer drops its last references to the collection (and so to this error) as it
    // ends: joined first, that happens before this read.
    host.producer.join();
    // The HostError carries the failWith object itself.
    EXPECT_EQ(e.hostError().get(), host.failWith.get());
  }
}

}  // namespace
}  // namespace corvanta::host

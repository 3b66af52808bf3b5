// CVSDKFlow and CVSDKFlowCollector, in both directions.
#include "corvanta/host/flow_object.h"
#include "corvanta/host/host_implementation.h"

// Bridges flows between the library and the host in both directions. To collect a host flow, the
// library hands the host a CollectorObject tied to a shared HostFlowCollection. Its mutex guards
// the busy flag, the end error, the first downstream failure and the idle waiter.
// emitIntoCollection lets one item through at a time, and collectHostFlow waits for the last item
// before it finishes. Host collectors are wrapped so each item goes through the host's emit
// function and is awaited to its completion. When a host collector stops a collection by answering
// an item with an error, collectInto gives back that same host error object.
CORVANTA_HOST_PROTOCOL(CVSDKFlow)
CORVANTA_HOST_PROTOCOL(CVSDKFlowCollector)
CORVANTA_HOST_INTERNAL_CLASS(CVSDKLibraryFlow, CVSDKBase, &CVSDKFlow())
CORVANTA_HOST_INTERNAL_CLASS(CVSDKHostFlow, CVSDKBase, &CVSDKFlow())
CORVANTA_HOST_INTERNAL_CLASS(CVSDKLibraryFlowCollector, CVSDKBase, &CVSDKFlowCollector())
CORVANTA_HOST_INTERNAL_CLASS(CVSDKHostFlowCollector, CVSDKBase, &CVSDKFlowCollector())

namespace corvanta::host {

// ---- the library's collection of a host flow ----------------------------------------------

Task<void> emitIntoCollection(std::shared_ptr<HostFlowCollection> collection, Any value) {
  {
    // Checks and marks under the lock. An ended collection rethrows its end error, and a second
    // item while one is still in flight is refused, so the host must await each completion before
    // it emits again.
    std::lock_guard lock(collection->mutex);
    if (collection->ended) std::rethrow_exception(collection->ended);
    if (collection->busy) {
      throw IllegalStateException(std::string("An item was emitted before the previous one was taken"));
    }
    collection->busy = true;
  }
  // The downstream emit runs outside the lock, and its failure is caught so busy can be cleared
  // before it is rethrown.
  std::exception_ptr error;
  try {
    Task<void> emitting = collection->out.emit(std::move(value));
    co_await std::move(emitting);
  } catch (...) {
    error = currentError();
  }
  std::optional<Completion<void>> idle;
  {
    std::lock_guard lock(collection->mutex);
    collection->busy = false;
    // Only the first downstream failure is kept; collectHostFlow prefers it over the host's own
    // outcome.
    if (error && !collection->downstreamFailure) collection->downstreamFailure = error;
    // The idle waiter is taken under the lock but resumed after the lock is released, so it can
    // lock again without deadlocking.
    idle.swap(collection->idle);
  }
  if (idle) idle->resume();
  if (error) std::rethrow_exception(error);
}

namespace {
// Waits until no item is on its way downstream (a host may end its stream before the last
// item was taken); new items are already refused.
Task<void> awaitIdle(std::shared_ptr<HostFlowCollection> collection) {
  // With nothing in flight the wait ends at once; otherwise the completion is parked in idle until
  // emitIntoCollection resumes it.
  auto wait = suspendNonCancellable<void>([collection](Completion<void> done) {
    std::unique_lock lock(collection->mutex);
    if (!collection->busy) {
      lock.unlock();
      done.resume();
      return;
    }
    collection->idle.emplace(done);
  });
  co_await wait;
}
}  // namespace

// ---- host objects ------------------------------------------------------------------------

HostFlowObject::HostFlowObject(const CVSDKFlowFunctions& functions)
    : CVSDKObject(cls::CVSDKHostFlow()),
      table_(std::make_shared<HostTable<CVSDKFlowFunctions>>(functions)) {}

// Passes straight to the host's function with its context; the host signals the end of its stream
// through completion.
void HostFlowObject::collect(CVSDKObject* collector, CVSDKObject* completion) const {
  (*table_)->collectCollector_completionHandler((*table_)->context, collector, completion);
}

HostCollectorObject::HostCollectorObject(const CVSDKFlowCollectorFunctions& functions)
    : CVSDKObject(cls::CVSDKHostFlowCollector()),
      table_(std::make_shared<HostTable<CVSDKFlowCollectorFunctions>>(functions)) {}

namespace {

// The library collects a host's flow: it hands the host a collector of its own and waits for
// the host's end of the stream. A failure downstream ends the collection with that failure.
Task<void> collectHostFlow(Ref<HostFlowObject> flow, FlowCollector<Any> out) {
  // The context is stored in the collection, so items the host emits through this collector run
  // downstream in it.
  CoroutineContext context = co_await currentContext();
  auto collection = std::make_shared<HostFlowCollection>(std::move(context), std::move(out));
  auto collector = make<CollectorObject>(collection);
  std::exception_ptr failure;
  try {
    // Tasks are made before they are awaited: g++ 12 may destroy a temporary with a
    // non-trivial destructor inside a co_await expression twice.
    std::function<void(CVSDKObject*)> start = [flow, collector](CVSDKObject* completion) {
      flow->collect(collector.get(), completion);
    };
    Task<void> collecting = awaitHostCompletion(std::move(start));
    co_await std::move(collecting);
  } catch (...) {
    failure = currentError();
  }
  {
    std::lock_guard lock(collection->mutex);
    // Once the host's stream ends, successfully or not, further emits fail with that error; a host
    // that emits after finishing gets the cancellation "The collection has ended".
    collection->ended = failure ? failure : makeCancellation("The collection has ended");
  }
  // Waits for any item still being taken downstream before deciding the outcome.
  Task<void> settling = awaitIdle(collection);
  co_await std::move(settling);
  {
    std::lock_guard lock(collection->mutex);
    // A downstream failure replaces the result unless the collection's own job was cancelled.
    const bool cancelled = collection->context.job && collection->context.job->isCancelled();
    if (collection->downstreamFailure && !cancelled) failure = collection->downstreamFailure;
  }
  if (failure) std::rethrow_exception(failure);
}

// The error object with which a host collector answered an item, and the library error it was
// taken in as.
struct CollectorAnswer {
  // Guards the two fields below, which are written from the host's completion.
  std::mutex mutex;
  Any hostError;
  std::exception_ptr taken;
};

Task<void> emitToHost(std::shared_ptr<HostTable<CVSDKFlowCollectorFunctions>> table, Any value,
                      std::shared_ptr<CollectorAnswer> answer) {
  std::function<void(CVSDKObject*)> call = [table, value](CVSDKObject* completion) {
    (*table)->emitValue_completionHandler((*table)->context, value.get(), completion);
  };
  // A null answer record means nothing is recorded; collectorFromHost passes none.
  HostErrorObserver observe = [answer](const Any& hostError, const std::exception_ptr& taken) {
    if (!answer) return;
    std::lock_guard lock(answer->mutex);
    answer->hostError = hostError;
    answer->taken = taken;
  };
  Task<void> answered = awaitHostCompletion(std::move(call), std::move(observe));
  co_await std::move(answered);
}

FlowCollector<Any> hostCollector(CVSDKObject* collector, const char* parameter,
                                 std::shared_ptr<CollectorAnswer> answer) {
  // The table is shared, so every emit through the wrapper reaches the same host functions.
  auto table = as<HostCollectorObject>(collector, parameter).table();
  return FlowCollector<Any>([table, answer](Any value) { return emitToHost(table, std::move(value), answer); });
}

Task<void> collectAsked(std::function<Any()> ask, const char* member, FlowCollector<Any> out) {
  // ask runs when collection starts, so each collection asks for its flow anew.
  Any flow = ask();
  Flow<Any> items = anyFlowFromHost(flow.get(), member);
  Task<void> collecting = items.collect(std::move(out));
  co_await std::move(collecting);
}

// The collection the host starts. When its own collector ends it by answering an item with an
// error, the completion gets that very error object back: one that wraps a library error would
// otherwise go out wrapped anew.
Task<void> collectInto(Flow<Any> flow, FlowCollector<Any> collector, std::shared_ptr<CollectorAnswer> answer) {
  std::exception_ptr failure;
  try {
    Task<void> collecting = flow.collect(std::move(collector));
    co_await std::move(collecting);
  } catch (...) {
    failure = currentError();
  }
  if (!failure) co_return;
  if (answer) {
    std::lock_guard lock(answer->mutex);
    auto* hostError = dynamic_cast<ErrorObject*>(answer->hostError.get());
    // The failure is swapped for a HostError wrapping the host's own object only when it is the
    // exact exception recorded for that answer; failures from anywhere else pass through
    // unchanged.
    if (hostError && answer->taken == failure) failure = makeError<HostError>(Ref<ErrorObject>::retain(hostError));
  }
  std::rethrow_exception(failure);
}

Task<void> emitInto(FlowCollector<Any> collector, Any value) {
  Task<void> emitting = collector.emit(std::move(value));
  co_await std::move(emitting);
}

}  // namespace

Flow<Any> anyFlowFromHost(CVSDKObject* flow, const char* parameter) {
  // A library flow is unwrapped. Anything else must be a host flow, which is retained for as long
  // as the returned flow holds it.
  if (auto* library = dynamic_cast<FlowObject*>(required(flow, parameter))) return library->flow();
  auto hostFlow = Ref<HostFlowObject>::retain(&as<HostFlowObject>(flow, parameter));
  return Flow<Any>([hostFlow](FlowCollector<Any> out) { return collectHostFlow(hostFlow, std::move(out)); });
}

Flow<Any> askedFlowFromHost(std::function<Any()> ask, const char* member) {
  return Flow<Any>([ask, member](FlowCollector<Any> out) { return collectAsked(ask, member, std::move(out)); });
}

FlowCollector<Any> collectorFromHost(CVSDKObject* collector, const char* parameter) {
  // A library collector takes items straight into its collection.
  if (auto* library = dynamic_cast<CollectorObject*>(required(collector, parameter))) {
    return FlowCollector<Any>([collection = library->collection()](Any value) {
      return emitIntoCollection(collection, std::move(value));
    });
  }
  return hostCollector(collector, parameter, nullptr);
}

}  // namespace corvanta::host

using namespace corvanta::host;

extern "C" {

CVSDK_EXPORT void CVSDKFlow_collectCollector_completionHandler(CVSDKObject* flow, CVSDKObject* collector,
                                                               CVSDKErrorCompletionHandler completionHandler,
                                                               void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    corvanta::Flow<Any> items = anyFlowFromHost(flow, "flow");
    // A host collector gets an answer record, so collectInto can hand back the host's own error.
    if (dynamic_cast<HostCollectorObject*>(collector)) {
      auto answer = std::make_shared<CollectorAnswer>();
      return collectInto(std::move(items), hostCollector(collector, "collector", answer), answer);
    }
    return collectInto(std::move(items), collectorFromHost(collector, "collector"), nullptr);
  });
}

CVSDK_EXPORT void CVSDKFlowCollector_emitValue_completionHandler(CVSDKObject* collector, CVSDKObject* value,
                                                                 CVSDKErrorCompletionHandler completionHandler,
                                                                 void* context) {
  // The library's own collector runs the item downstream in its collection's context.
  if (auto* library = dynamic_cast<CollectorObject*>(collector)) {
    // Runs in the collection's stored context, not in a new one.
    auto collection = library->collection();
    startOperationIn(collection->context, __func__, completionHandler, context,
                     [&] { return emitIntoCollection(collection, Any::retain(value)); });
    return;
  }
  startOperation(__func__, completionHandler, context,
                 [&] { return emitInto(collectorFromHost(collector, "collector"), Any::retain(value)); });
}

CVSDK_EXPORT CVSDKObject* CVSDKFlowCollector_initWithFunctions(const CVSDKFlowCollectorFunctions* functions) {
  return initFromHostTable(__func__, functions, [](const CVSDKFlowCollectorFunctions& table) {
    // The emit entry is required; the table is copied into the new object.
    required(table.emitValue_completionHandler, "emitValue_completionHandler");
    return make<HostCollectorObject>(table).detach();
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKFlow_initWithFunctions(const CVSDKFlowFunctions* functions) {
  return initFromHostTable(__func__, functions, [](const CVSDKFlowFunctions& table) {
    // The collect entry is required; NULL fails the init.
    required(table.collectCollector_completionHandler, "collectCollector_completionHandler");
    return make<HostFlowObject>(table).detach();
  });
}

}  // extern "C"

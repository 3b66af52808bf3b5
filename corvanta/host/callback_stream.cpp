// CVSDKCallbackStream: one collection per start, in the host scope.
#include "corvanta/host/callback_stream.h"

#include <mutex>
#include <optional>
#include <utility>

#include "corvanta/core/coroutines/job.h"
#include "corvanta/core/coroutines/supervisor_scope.h"
#include "corvanta/core/coroutines/suspend_cancellable.h"
#include "corvanta/host/error_object.h"
#include "corvanta/host/failure.h"

CORVANTA_HOST_CLASS(CVSDKCallbackStream, CVSDKBase)

namespace corvanta::host {

namespace {

// One started collection: the host's callbacks, and the latch that holds the collection back
// until start has handed the host its cancel block.
class Collection {
 public:
  explicit Collection(const StreamCallbacks& callbacks) : callbacks_(callbacks) {}

  const StreamCallbacks& callbacks() const noexcept { return callbacks_; }

  void open() {
    std::optional<Completion<void>> waiting;
    {
      std::lock_guard lock(mutex_);
      open_ = true;
      waiting.swap(waiting_);
    }
    if (waiting) waiting->resume();
  }

  static Task<void> awaitOpen(std::shared_ptr<Collection> self) {
    auto start = [self](Completion<void> done) {
      {
        std::lock_guard lock(self->mutex_);
        if (!self->open_) {
          self->waiting_.emplace(done);
          return;
        }
      }
      done.resume();
    };
    co_await suspendNonCancellable<void>(start);
  }

 private:
  const StreamCallbacks callbacks_;
  std::mutex mutex_;
  bool open_ = false;
  std::optional<Completion<void>> waiting_;
};

// Hands one item to the host and waits for its next block. The wait is not cut short by a
// cancellation: the collection cannot end while the host holds an item.
Task<void> deliver(std::shared_ptr<Collection> collection, Any item) {
  auto start = [collection, item](Completion<void> done) {
    auto next = make<BlockObject>(BlockObject::Shape::Plain, [done](Any, Any) { done.resume(); });
    const StreamCallbacks& callbacks = collection->callbacks();
    Dispatcher::BlockingScope hostMayBlock;
    callbacks.onItem(callbacks.context, item.get(), next.get());
  };
  co_await suspendNonCancellable<void>(start);
}

Task<void> collectForHost(Flow<Any> items, std::shared_ptr<Collection> collection) {
  Task<void> opened = Collection::awaitOpen(collection);
  co_await std::move(opened);
  auto onItem = [collection](Any item) { return deliver(collection, std::move(item)); };
  Task<void> collecting = items.collect(onItem);
  co_await std::move(collecting);
}

// The one last callback: cancellation when the task ended by its own cancellation, otherwise
// completion with the error it ended with (none after a normal end).
void end(const Collection& collection, const Job& ended) noexcept {
  const StreamCallbacks& callbacks = collection.callbacks();
  const std::exception_ptr error = ended.completionError();
  const bool cancelled = error && ended.isCancelled() && isErrorOf<CancellationException>(error);
  Any hostError;
  try {
    if (error) hostError = Any(errorToHost(error, ErrorForm::StreamCallback));
  } catch (...) {
    reportFailure("CVSDKCallbackStream", currentError());
  }
  Dispatcher::BlockingScope hostMayBlock;
  if (cancelled) {
    callbacks.onCancellation(callbacks.context, hostError.get());
  } else {
    callbacks.onCompletion(callbacks.context, hostError.get());
  }
}

}  // namespace

CallbackStreamObject::Started::~Started() {
  if (gate_) static_cast<Collection*>(gate_.get())->open();
}

CallbackStreamObject::Started CallbackStreamObject::start(const StreamCallbacks& callbacks) const {
  auto collection = std::make_shared<Collection>(callbacks);
  Started started(nullptr, collection);  // lets the collection go however this call ends
  auto onEnd = [collection](const Job& ended) { end(*collection, ended); };
  std::shared_ptr<Job> job = SupervisorScope::hostScope().launch(collectForHost(items_, collection), onEnd);
  started.cancel = make<BlockObject>(BlockObject::Shape::Plain, [job](Any, Any) { job->cancel(); });
  return started;
}

}  // namespace corvanta::host

using namespace corvanta::host;

extern "C" CVSDK_EXPORT CVSDKObject* CVSDKCallbackStream_start(CVSDKObject* stream,
                                                               CVSDKStreamItemCallback onItem,
                                                               CVSDKStreamEndCallback onCompletion,
                                                               CVSDKStreamEndCallback onCancellation,
                                                               void* context) {
  return guard(__func__, static_cast<CVSDKObject*>(nullptr), [&] {
    const auto& self = as<CallbackStreamObject>(stream, "stream");
    StreamCallbacks callbacks{required(onItem, "onItem"), required(onCompletion, "onCompletion"),
                              required(onCancellation, "onCancellation"), context};
    // The answer is made first; `started` ends after it, and only then may the collection begin.
    CallbackStreamObject::Started started = self.start(callbacks);
    return Ref<CVSDKObject>(std::move(started.cancel)).detach();
  });
}

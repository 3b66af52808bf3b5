/*
 * Bridges completion handlers between host and library. completeHost calls a host handler once
 * with a boxed result or an outbound error. The completion factories and awaitHostCompletion take
 * host answers in as library errors. A failed conversion becomes the error itself.
 */
#include "corvanta/host/async.h"

#include "corvanta/core/coroutines/dispatchers.h"

namespace corvanta::host {

std::shared_ptr<Dispatcher> operationDispatcher() { return Dispatchers::defaultDispatcher(); }

namespace {

// If the conversion itself throws, the failure goes to reportFailure and no error object is
// returned, so nothing escapes the noexcept callers.
Any outbound(const std::exception_ptr& error) noexcept {
  try {
    return errorToHost(error, ErrorForm::Handler);
  } catch (...) {
    reportFailure("completion handler", currentError());
    return nullptr;
  }
}

}  // namespace

void completeHost(CVSDKCompletionHandler handler, void* context, const std::function<Any()>& result,
                  std::exception_ptr error) noexcept {
  Any value;
  // Boxing the result may throw, and such a failure is sent to the handler as the error instead of
  // a value.
  if (!error) {
    try {
      value = result();
    } catch (...) {
      error = currentError();
    }
  }
  if (error) {
    Any e = outbound(error);
    handler(context, nullptr, e.get());
  } else {
    handler(context, value.get(), nullptr);
  }
}

void completeHost(CVSDKErrorCompletionHandler handler, void* context, std::exception_ptr error) noexcept {
  // A null error calls the handler with no error object, which signals success.
  Any e = error ? outbound(error) : nullptr;
  handler(context, e.get());
}

namespace detail {
void throwNullHandler() { throwNullParameter("completionHandler"); }
}  // namespace detail

namespace {
// A host's answer taken in: an error by the inbound rule (a non-error object fails too).
std::exception_ptr inboundError(const Any& error) {
  try {
    return errorFromHost(error.get(), "error");
  } catch (...) {
    return currentError();
  }
}
}  // namespace

Ref<BlockObject> resultCompletion(std::function<void(Any result, std::exception_ptr error)> answer) {
  return make<BlockObject>(BlockObject::Shape::ResultOrError, [answer = std::move(answer)](Any result, Any error) {
    answer(std::move(result), error ? inboundError(error) : nullptr);
  });
}

Ref<BlockObject> errorCompletion(std::function<void(std::exception_ptr error)> answer) {
  return make<BlockObject>(BlockObject::Shape::ErrorOnly, [answer = std::move(answer)](Any, Any error) {
    answer(error ? inboundError(error) : nullptr);
  });
}

Task<void> awaitHostCompletion(std::function<void(CVSDKObject* completion)> call) {
  return awaitHostCompletion(std::move(call), nullptr);
}

Task<void> awaitHostCompletion(std::function<void(CVSDKObject* completion)> call, HostErrorObserver observe) {
  // The awaiter is a named local: g++ 12 mishandles temporaries with non-trivial destructors
  // inside a co_await expression.
  auto wait = suspendCancellable<void>([call, observe](Completion<void> done) {
    auto block = make<BlockObject>(BlockObject::Shape::ErrorOnly, [done, observe](Any, Any error) {
      if (!error) {
        done.resume();
        return;
      }
      // The host's error object is first taken in as a library error, and the observer sees both
      // before the waiting task resumes with that error.
      std::exception_ptr taken = inboundError(error);
      if (observe) observe(error, taken);
      done.fail(std::move(taken));
    });
    call(block.get());
  });
  co_await wait;
}

}  // namespace corvanta::host

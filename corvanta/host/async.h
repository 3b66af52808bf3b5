#pragma once
// Suspendable operations across the boundary.
//
// Host -> library: startOperation runs the operation's Task for an exported member with a
// completion handler. The task starts at once on the calling thread; when it finishes without
// waiting, the handler runs before the member returns, otherwise on the thread where it
// finishes. The handler is called exactly once, with the result (boxed by toHost) or the error
// in its outbound form. The host cannot cancel a started operation.
//
//   extern "C" void CVSDKUserDao_getUserWithCompletionHandler(CVSDKObject* self,
//                                                             CVSDKCompletionHandler handler,
//                                                             void* context) {
//     host::startOperation(__func__, handler, context, [&] {
//       auto dao = host::fromHost<std::shared_ptr<UserDao>>(self, "self");  // may throw
//       return host::holding(dao, dao->getUser());                          // Task<Profile>
//     });
//   }
//
// makeTask is a plain lambda (not a coroutine) that converts the arguments and returns the Task;
// a failure there reaches the handler before the member returns. `holding` keeps the receiver
// alive while its task runs: the host may release its handle as soon as the call returns.
//
// Library -> host: awaitHost / awaitHostCompletion call a host object's suspendable function
// with a one-shot CVSDKBlock of the library's own and wait for it without holding a thread;
// the answer is converted (fromHost<T>; a CVSDKError by the inbound rule) and the caller goes
// on on its own dispatcher.
//
//   Task<Profile> HostUserDao::getUser() {
//     return host::awaitHost<Profile>([table = table_](CVSDKObject* completion) {
//       (*table)->getUserWithCompletionHandler((*table)->context, completion);
//     });
//   }
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "CVSDK/CVSDKBlocks.h"
#include "corvanta/core/coroutines/coroutine_context.h"
#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/coroutines/job.h"
#include "corvanta/core/coroutines/suspend_cancellable.h"
#include "corvanta/core/coroutines/task.h"
#include "corvanta/host/block_object.h"
#include "corvanta/host/convert.h"

namespace corvanta::host {

// Awaits `task` while holding `owner` (the object whose member made the task).
template <class T, class Owner>
Task<T> holding(Owner owner, Task<T> task) {
  (void)owner;
  co_return co_await std::move(task);
}

// Where operations the host starts go on after a wait (the default dispatcher).
std::shared_ptr<Dispatcher> operationDispatcher();

// Calls the host's handler once: a result, or the error in its outbound form. Never throws.
void completeHost(CVSDKCompletionHandler handler, void* context, const std::function<Any()>& result,
                  std::exception_ptr error) noexcept;
void completeHost(CVSDKErrorCompletionHandler handler, void* context, std::exception_ptr error) noexcept;

namespace detail {

// A coroutine that starts at once and frees itself at its end; it runs one operation for the
// host and hands its outcome to `done`.
struct DetachedOperation {
  struct promise_type : PromiseBase {
    template <class... Args>
    explicit promise_type(CoroutineContext& context, Args&...) : own(context) {
      bindContext(&own);
    }
    CoroutineContext own;  // the context the whole chain of awaited tasks shares
    DetachedOperation get_return_object() noexcept { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept {}  // the body catches everything itself
  };
};

// The task, and with it every frame of the operation and what they hold (the receiver kept by
// `holding`), ends before `done` runs: a host that releases its last reference once the handler
// has fired sees its object go then, not later on a worker thread.
template <class T, class Done>
DetachedOperation driveOperation(CoroutineContext context, Task<T> task, Done done) {
  (void)context;  // read by the promise
  std::exception_ptr error;
  if constexpr (std::is_void_v<T>) {
    {
      Task<void> running = std::move(task);
      try {
        co_await std::move(running);
      } catch (...) {
        error = currentError();
      }
    }
    done(error);
  } else {
    std::optional<T> value;
    {
      Task<T> running = std::move(task);
      try {
        value.emplace(co_await std::move(running));
      } catch (...) {
        error = currentError();
      }
    }
    done(std::move(value), error);
  }
}

[[noreturn]] void throwNullHandler();

}  // namespace detail

// A member whose completion handler takes a result and an error.
template <class MakeTask>
void startOperation(const char* member, CVSDKCompletionHandler handler, void* context,
                    MakeTask&& makeTask) noexcept {
  using T = TaskValueOf<std::invoke_result_t<MakeTask&>>;
  static_assert(!std::is_void_v<T>, "an operation without a result takes a CVSDKErrorCompletionHandler");
  if (!handler) {
    guard(member, [] { detail::throwNullHandler(); });
    return;
  }
  auto done = [handler, context](std::optional<T> value, std::exception_ptr error) {
    completeHost(handler, context, [&] { return Convert<T>::toHost(*value); }, std::move(error));
  };
  try {
    Task<T> task = makeTask();
    detail::driveOperation<T>(CoroutineContext{Job::create(), operationDispatcher()}, std::move(task), done);
  } catch (...) {
    completeHost(handler, context, nullptr, currentError());
  }
}

// A member whose completion handler takes only the error, run in a given context (its job's
// cancellation ends the operation's waits; its dispatcher resumes them).
template <class MakeTask>
void startOperationIn(CoroutineContext operationContext, const char* member, CVSDKErrorCompletionHandler handler,
                      void* context, MakeTask&& makeTask) noexcept {
  if (!handler) {
    guard(member, [] { detail::throwNullHandler(); });
    return;
  }
  auto done = [handler, context](std::exception_ptr error) { completeHost(handler, context, std::move(error)); };
  try {
    Task<void> task = makeTask();
    detail::driveOperation<void>(std::move(operationContext), std::move(task), done);
  } catch (...) {
    completeHost(handler, context, currentError());
  }
}

// A member whose completion handler takes only the error.
template <class MakeTask>
void startOperation(const char* member, CVSDKErrorCompletionHandler handler, void* context,
                    MakeTask&& makeTask) noexcept {
  try {
    startOperationIn(CoroutineContext{Job::create(), operationDispatcher()}, member, handler, context,
                     std::forward<MakeTask>(makeTask));
  } catch (...) {
    if (handler) completeHost(handler, context, currentError());
  }
}

// The library's one-shot completion blocks for a host object.
Ref<BlockObject> resultCompletion(std::function<void(Any result, std::exception_ptr error)> answer);
Ref<BlockObject> errorCompletion(std::function<void(std::exception_ptr error)> answer);

// Waits for a host object's answer through a completion block of the (result, error) shape.
template <class T>
Task<T> awaitHost(std::function<void(CVSDKObject* completion)> call) {
  // The awaiter is a named local: g++ 12 mishandles temporaries with non-trivial destructors
  // inside a co_await expression.
  auto wait = suspendCancellable<T>([call](Completion<T> done) {
    auto block = resultCompletion([done](Any result, std::exception_ptr error) {
      if (error) {
        done.fail(std::move(error));
        return;
      }
      try {
        done.resume(Convert<T>::fromHost(result.get(), "result"));
      } catch (...) {
        done.fail(currentError());
      }
    });
    call(block.get());
  });
  co_return co_await wait;
}

// The same for the error-only shape.
Task<void> awaitHostCompletion(std::function<void(CVSDKObject* completion)> call);
// The same, also telling `observe` which error object the host answered with and the library
// error it was taken in as, before that error is raised.
using HostErrorObserver = std::function<void(const Any& hostError, const std::exception_ptr& taken)>;
Task<void> awaitHostCompletion(std::function<void(CVSDKObject* completion)> call, HostErrorObserver observe);

}  // namespace corvanta::host

#pragma once
// How every use case turns its operation into a stream of ResultState items that never ends in
// an error: the body, then an error stage that makes any error (fatal kinds included) one
// failure item followed by a normal end, then a switch to the use case's dispatcher through a
// 64-item buffer. Only the collection's own cancellation passes the error stage.
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/coroutines/task.h"
#include "corvanta/core/model/result_state.h"
#include "corvanta/core/model/value.h"

namespace corvanta {

namespace detail {

// What an operation answering Task<T> puts in its success item: Unit for Task<void>.
template <class Operation>
using OperationData = std::conditional_t<std::is_void_v<TaskValueOf<std::invoke_result_t<Operation&>>>, Unit,
                                         TaskValueOf<std::invoke_result_t<Operation&>>>;

template <class Data, class Operation>
Task<void> emitResultOf(Operation operation, FlowCollector<ResultState<Data>> out) {
  // Tasks and items are made before they are awaited (g++ 12 and temporaries in co_await).
  auto running = operation();
  if constexpr (std::is_void_v<TaskValueOf<decltype(running)>>) {
    co_await std::move(running);
    auto item = ResultState<Data>::success(Unit{});
    Task<void> emitting = out.emit(std::move(item));
    co_await std::move(emitting);
  } else {
    Data answer = co_await std::move(running);
    auto item = ResultState<Data>::success(std::move(answer));
    Task<void> emitting = out.emit(std::move(item));
    co_await std::move(emitting);
  }
}

template <class Data>
Task<void> emitFailure(std::exception_ptr error, FlowCollector<ResultState<Data>> out) {
  auto item = ResultState<Data>::failure(std::move(error));
  Task<void> emitting = out.emit(std::move(item));
  co_await std::move(emitting);
}

template <class Data>
Task<ResultState<Data>> wrapSuccess(Data value) {
  co_return ResultState<Data>::success(std::move(value));
}

// Source answers either the stream itself or a Task of it.
template <class Data, class Source>
Task<void> emitAllOf(Source source, FlowCollector<Data> out) {
  if constexpr (std::is_same_v<std::invoke_result_t<Source&>, Flow<Data>>) {
    Flow<Data> values = source();
    Task<void> collecting = values.collect(std::move(out));
    co_await std::move(collecting);
  } else {
    auto opening = source();
    Flow<Data> values = co_await std::move(opening);
    Task<void> collecting = values.collect(std::move(out));
    co_await std::move(collecting);
  }
}

template <class Data>
Flow<ResultState<Data>> withErrorAndDispatcherStages(Flow<ResultState<Data>> body,
                                                     std::shared_ptr<Dispatcher> dispatcher) {
  return body.catchError(&emitFailure<Data>).flowOn(std::move(dispatcher));
}

}  // namespace detail

// One item: the success of `operation()` (a Task; the Unit value for Task<void>) or the failure
// of whatever it raised. `operation` is called anew at every collection.
template <class Operation>
Flow<ResultState<detail::OperationData<Operation>>> singleResultStream(
    Operation operation, std::shared_ptr<Dispatcher> dispatcher) {
  using Data = detail::OperationData<Operation>;
  auto body = flow<ResultState<Data>>([operation](FlowCollector<ResultState<Data>> out) {
    return detail::emitResultOf<Data, Operation>(operation, std::move(out));
  });
  return detail::withErrorAndDispatcherStages<Data>(std::move(body), std::move(dispatcher));
}

// One success item per value of the stream that `source()` answers (the stream, or a Task of
// it), for as long as it goes on; an error of it becomes one failure item, then the end. Only
// the latest value waits when the buffers toward the collector are full: a newer value takes
// its place.
template <class Data, class Source>
Flow<ResultState<Data>> continuingResultStream(Source source, std::shared_ptr<Dispatcher> dispatcher) {
  auto values = flow<Data>(
      [source](FlowCollector<Data> out) { return detail::emitAllOf<Data, Source>(source, std::move(out)); });
  auto body = values.mapLatest(&detail::wrapSuccess<Data>);
  return detail::withErrorAndDispatcherStages<Data>(std::move(body), std::move(dispatcher));
}

}  // namespace corvanta

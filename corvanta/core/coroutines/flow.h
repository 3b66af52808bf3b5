#pragma once
// Flow<T>: a cold stream. Nothing runs until it is collected; every collection runs its producer
// afresh, in the collector's job and on the collector's dispatcher (unless flowOn moves it).
//
//   Flow<int> numbers = flow<int>([](FlowCollector<int> out) -> Task<void> {
//     for (int i = 0; i < 3; ++i) co_await out.emit(i);
//   });
//   co_await numbers.map([](int i) { return i * 2; }).flowOn(Dispatchers::io())
//       .collect([](int i) { use(i); });
//
// Operators (each returns a new cold flow):
// - map(f): each value through a plain function.
// - mapLatest(f): f returns a Task; a new upstream value cancels the step still running for the
//   previous one, whose result is never emitted. Results pass a 64-item buffer.
// - onEach(f): a plain function sees each value on its way.
// - catchError(h): an error of the upstream (not of the downstream) is handed to
//   h(error, collector), a Task that may emit more values; the collection's own cancellation is
//   never caught.
// - flowOn(d): the upstream runs on dispatcher `d`; its values reach the collector through a
//   64-item buffer, and the upstream waits while the buffer is full.
// - conflate(): the upstream runs ahead; a collector slower than it gets only the newest value.
// - take(n), first(): stop after n values / the first value.
// Errors of the upstream end the collection with that error; when a buffered stage's upstream
// fails, the values already buffered are delivered first.
//
// Producers and operator functions are called from coroutines of the runtime: a producer that
// is a coroutine lambda captures nothing.
//
// g++ 12 miscompiles a capturing lambda written inside a co_await expression (the captured
// variable is destroyed): inside a coroutine, name the lambda first, then co_await.
#include <cstddef>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvanta/core/coroutines/channel.h"
#include "corvanta/core/coroutines/coroutine_context.h"
#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/coroutines/flow_collector.h"
#include "corvanta/core/coroutines/job.h"
#include "corvanta/core/coroutines/launch.h"
#include "corvanta/core/coroutines/task.h"
#include "corvanta/core/error/throwable.h"

namespace corvanta {

// Items a dispatcher switch (flowOn) and a latest-wins stage buffer before the upstream waits.
inline constexpr std::size_t kFlowBufferCapacity = 64;

template <class T>
class Flow;

namespace detail {

// Ends a collection early from downstream (take, first); only its owner stops it.
class AbortFlow final : public CancellationException {
 public:
  explicit AbortFlow(const void* owner)
      : CancellationException(std::optional<std::string>("Flow was aborted, no more elements needed")),
        owner_(owner) {}
  const void* owner() const noexcept { return owner_; }

 private:
  const void* owner_;
};

template <class F, class T>
Task<void> callPlain(F action, T value) {
  action(std::move(value));
  co_return;
}

// Turns a collect action (T -> Task<void>, or T -> anything) into an emit function.
template <class T, class F>
typename FlowCollector<T>::EmitFunction toEmitFunction(F action) {
  if constexpr (std::is_same_v<std::invoke_result_t<F&, T>, Task<void>>) {
    return action;
  } else {
    return [action](T value) { return callPlain(action, std::move(value)); };
  }
}

template <class T>
Task<void> runProducer(std::function<Task<void>(FlowCollector<T>)> producer, FlowCollector<T> collector) {
  co_await producer(std::move(collector));
}

// --- Buffered stages: a producer coroutine fills a channel that the collector drains ----------

template <class T>
Task<void> produceInto(Flow<T> upstream, std::shared_ptr<Channel<T>> channel) {
  std::exception_ptr error;
  try {
    FlowCollector<T> intoChannel([channel](T value) { return channel->send(std::move(value)); });
    co_await upstream.collect(std::move(intoChannel));
  } catch (...) {
    error = std::current_exception();
  }
  channel->close(error);
}

template <class T>
Task<void> drainInto(std::shared_ptr<Channel<T>> channel, std::shared_ptr<Job> producer,
                     FlowCollector<T> downstream) {
  std::exception_ptr error;
  try {
    for (;;) {
      std::optional<T> item = co_await channel->receive();
      if (!item) break;
      co_await downstream.emit(std::move(*item));
    }
  } catch (...) {
    error = std::current_exception();
  }
  // The producer is a child of this collection: it is stopped and finished before we go on.
  if (error) producer->cancel();
  co_await producer->joinNonCancellable();
  if (error) std::rethrow_exception(error);
}

template <class T>
Task<void> bufferedCollect(Flow<T> upstream, std::shared_ptr<Dispatcher> dispatcher, std::size_t capacity,
                           BufferOverflow overflow, FlowCollector<T> downstream) {
  CoroutineContext context = co_await currentContext();
  const bool switches = dispatcher && dispatcher != context.dispatcher;
  auto channel = std::make_shared<Channel<T>>(capacity, overflow,
                                              switches ? ChannelSides::OtherThreads : ChannelSides::SameThread);
  auto producer = Job::create(context.job);
  startTask(produceInto(std::move(upstream), channel), producer, switches ? dispatcher : context.dispatcher);
  co_await drainInto(std::move(channel), std::move(producer), std::move(downstream));
}

// --- mapLatest ---------------------------------------------------------------------------------

template <class T, class F, class U>
Task<void> mapLatestStep(T value, F transform, std::shared_ptr<Channel<U>> channel,
                         std::shared_ptr<Job> producer) {
  CoroutineContext context = co_await currentContext();
  std::exception_ptr error;
  try {
    U result = co_await transform(std::move(value));
    context.job->ensureActive();
    co_await channel->send(std::move(result));
  } catch (...) {
    error = std::current_exception();
  }
  // A step cancelled by a newer value (or by the collection) ends quietly; any other failure
  // ends the whole stream with that error.
  if (error && !(context.job->isCancelled() && isErrorOf<CancellationException>(error))) {
    channel->close(error);
    producer->cancel();
  }
}

template <class T, class F, class U>
Task<void> mapLatestOnItem(T value, F transform, std::shared_ptr<Channel<U>> channel,
                           std::shared_ptr<std::shared_ptr<Job>> latest, std::shared_ptr<Job> producer,
                           std::shared_ptr<Dispatcher> dispatcher) {
  if (auto previous = *latest) {
    previous->cancel();
    co_await previous->join();
  }
  auto step = Job::create(producer);
  *latest = step;
  startTask(mapLatestStep<T, F, U>(std::move(value), std::move(transform), channel, producer), step, dispatcher,
            StartMode::Undispatched);
}

template <class T, class F, class U>
Task<void> mapLatestProduce(Flow<T> upstream, F transform, std::shared_ptr<Channel<U>> channel) {
  CoroutineContext context = co_await currentContext();
  auto latest = std::make_shared<std::shared_ptr<Job>>();
  std::exception_ptr error;
  try {
    FlowCollector<T> startSteps([transform, channel, latest, context](T value) {
      return mapLatestOnItem<T, F, U>(std::move(value), transform, channel, latest, context.job,
                                      context.dispatcher);
    });
    co_await upstream.collect(std::move(startSteps));
    if (*latest) co_await (*latest)->join();
  } catch (...) {
    error = std::current_exception();
  }
  if (error && *latest) {
    (*latest)->cancel();
    co_await (*latest)->joinNonCancellable();
  }
  channel->close(error);
}

template <class T, class F, class U>
Task<void> mapLatestCollect(Flow<T> upstream, F transform, FlowCollector<U> downstream) {
  CoroutineContext context = co_await currentContext();
  auto channel = std::make_shared<Channel<U>>(kFlowBufferCapacity, BufferOverflow::Suspend);
  auto producer = Job::create(context.job);
  startTask(mapLatestProduce<T, F, U>(std::move(upstream), std::move(transform), channel), producer,
            context.dispatcher);
  co_await drainInto(std::move(channel), std::move(producer), std::move(downstream));
}

// --- catchError ----------------------------------------------------------------------------------

template <class T>
Task<void> emitTracked(FlowCollector<T> downstream, T value, std::shared_ptr<std::exception_ptr> failure) {
  try {
    co_await downstream.emit(std::move(value));
  } catch (...) {
    *failure = std::current_exception();
    throw;
  }
}

template <class T, class H>
Task<void> catchCollect(Flow<T> upstream, H handler, FlowCollector<T> downstream) {
  CoroutineContext context = co_await currentContext();
  auto downstreamFailure = std::make_shared<std::exception_ptr>();
  std::exception_ptr error;
  try {
    FlowCollector<T> tracked([downstream, downstreamFailure](T value) {
      return emitTracked(downstream, std::move(value), downstreamFailure);
    });
    co_await upstream.collect(std::move(tracked));
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) co_return;
  // Errors of the downstream and the collection's own cancellation are not ours to handle.
  if (error == *downstreamFailure) std::rethrow_exception(error);
  if (context.job && context.job->isCancelled() && isErrorOf<CancellationException>(error)) {
    std::rethrow_exception(error);
  }
  co_await handler(error, downstream);
}

// --- take / first ----------------------------------------------------------------------------------

template <class T>
Task<void> takeEmit(FlowCollector<T> downstream, T value, std::shared_ptr<std::size_t> taken, std::size_t count) {
  co_await downstream.emit(std::move(value));
  if (++*taken >= count) throw AbortFlow(taken.get());
}

inline bool isAbortOf(const std::exception_ptr& error, const void* owner) {
  try {
    std::rethrow_exception(error);
  } catch (const AbortFlow& abort) {
    return abort.owner() == owner;
  } catch (...) {
    return false;
  }
}

template <class T>
Task<void> takeCollect(Flow<T> upstream, std::size_t count, FlowCollector<T> downstream) {
  if (count == 0) co_return;
  auto taken = std::make_shared<std::size_t>(0);
  std::exception_ptr error;
  try {
    FlowCollector<T> counting([downstream, taken, count](T value) {
      return takeEmit(downstream, std::move(value), taken, count);
    });
    co_await upstream.collect(std::move(counting));
  } catch (...) {
    error = std::current_exception();
  }
  if (error && !isAbortOf(error, taken.get())) std::rethrow_exception(error);
}

template <class T>
Task<T> firstOf(Flow<T> flow) {
  auto slot = std::make_shared<std::optional<T>>();
  auto keep = [slot](T value) { *slot = std::move(value); };
  co_await flow.take(1).collect(std::move(keep));
  if (!*slot) throw IllegalStateException(std::optional<std::string>("Expected at least one element"));
  co_return std::move(**slot);
}

template <class T>
Task<void> emitAll(std::vector<T> values, FlowCollector<T> collector) {
  for (auto& value : values) co_await collector.emit(std::move(value));
}

}  // namespace detail

template <class T>
class Flow {
 public:
  using value_type = T;
  using Producer = std::function<Task<void>(FlowCollector<T>)>;

  explicit Flow(Producer producer) : producer_(std::make_shared<const Producer>(std::move(producer))) {}

  // Runs the producer and hands each value to `collector`.
  Task<void> collect(FlowCollector<T> collector) const { return detail::runProducer(*producer_, std::move(collector)); }
  // The same for every copy of this flow and different for every other flow made meanwhile, so
  // the one stream object can keep one identity (one host handle) however often it is handed out.
  const void* identity() const noexcept { return producer_.get(); }
  // Runs the producer and hands each value to `action`: a function T -> Task<void> (suspending)
  // or a plain function of T.
  template <class F>
    requires std::invocable<F&, T>
  Task<void> collect(F action) const {
    return collect(FlowCollector<T>(detail::toEmitFunction<T>(std::move(action))));
  }

  template <class F>
  auto map(F transform) const -> Flow<std::invoke_result_t<F&, T>> {
    using U = std::invoke_result_t<F&, T>;
    Flow self = *this;
    return Flow<U>([self, transform](FlowCollector<U> downstream) {
      return self.collect(FlowCollector<T>(
          [transform, downstream](T value) { return downstream.emit(transform(std::move(value))); }));
    });
  }

  template <class F>
  auto mapLatest(F transform) const -> Flow<TaskValueOf<std::invoke_result_t<F&, T>>> {
    using U = TaskValueOf<std::invoke_result_t<F&, T>>;
    Flow self = *this;
    return Flow<U>([self, transform](FlowCollector<U> downstream) {
      return detail::mapLatestCollect<T, F, U>(self, transform, std::move(downstream));
    });
  }

  template <class F>
  Flow onEach(F action) const {
    Flow self = *this;
    return Flow([self, action](FlowCollector<T> downstream) {
      return self.collect(FlowCollector<T>([action, downstream](T value) {
        action(value);
        return downstream.emit(std::move(value));
      }));
    });
  }

  // `handler(std::exception_ptr error, FlowCollector<T> collector) -> Task<void>`.
  template <class H>
  Flow catchError(H handler) const {
    Flow self = *this;
    return Flow([self, handler](FlowCollector<T> downstream) {
      return detail::catchCollect<T, H>(self, handler, std::move(downstream));
    });
  }

  Flow flowOn(std::shared_ptr<Dispatcher> dispatcher) const {
    Flow self = *this;
    return Flow([self, dispatcher](FlowCollector<T> downstream) {
      return detail::bufferedCollect<T>(self, dispatcher, kFlowBufferCapacity, BufferOverflow::Suspend,
                                        std::move(downstream));
    });
  }

  Flow conflate() const {
    Flow self = *this;
    return Flow([self](FlowCollector<T> downstream) {
      return detail::bufferedCollect<T>(self, nullptr, 1, BufferOverflow::KeepLatest, std::move(downstream));
    });
  }

  Flow take(std::size_t count) const {
    Flow self = *this;
    return Flow([self, count](FlowCollector<T> downstream) {
      return detail::takeCollect<T>(self, count, std::move(downstream));
    });
  }

  // The first value; IllegalStateException when the flow ends without one.
  Task<T> first() const { return detail::firstOf<T>(*this); }

 private:
  std::shared_ptr<const Producer> producer_;  // shared by copies: a flow is copied often
};

// A flow from a producer: a function FlowCollector<T> -> Task<void>.
template <class T, class F>
Flow<T> flow(F producer) {
  return Flow<T>(typename Flow<T>::Producer(std::move(producer)));
}

// A flow of the given values, in order.
template <class T>
Flow<T> flowOf(std::vector<T> values) {
  return Flow<T>([values](FlowCollector<T> collector) { return detail::emitAll<T>(values, std::move(collector)); });
}

}  // namespace corvanta

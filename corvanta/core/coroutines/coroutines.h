#pragma once
// The async runtime in one include.
//
// Vocabulary (each in its own header):
//   Task<T>                 a lazy suspendable operation; co_await it from another Task
//   Dispatcher, Dispatchers io() (worker pool), defaultDispatcher() (one thread per core), main()
//   switchTo / withContext  move the running coroutine / run one task on another dispatcher
//   Job, ensureActive()     cancellation tree; cancel() ends waits at once with CancellationException
//   launch / startTask      start a task as a coroutine of its own; the Job is its handle
//   SupervisorScope         independent children; hostScope() for host collections
//   suspendCancellable<T>   bridge from a callback completion (any thread) to a waiting task
//   suspendNonCancellable<T> the same for waits that cancellation must not cut short
//   delay, runBlocking, AsyncMutex, Channel
//   SingleFlight<T>         one run of an operation shared by the callers that ask while it runs
//   Flow<T>, FlowCollector<T>, flow(), flowOf()   cold streams with map, mapLatest, onEach,
//                           catchError, flowOn, conflate, take, first
//   MutableStateFlow<T> / StateFlow<T>            "current value, then each change"
//
// Coroutine habits: take parameters by value; a coroutine lambda captures nothing; and never
// write a capturing lambda inside a co_await expression (g++ 12 destroys what it captured):
//   auto onValue = [sink](int v) { sink->add(v); };
//   co_await flow.collect(onValue);
#include "corvanta/core/coroutines/async_mutex.h"
#include "corvanta/core/coroutines/channel.h"
#include "corvanta/core/coroutines/coroutine_context.h"
#include "corvanta/core/coroutines/delay.h"
#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/coroutines/dispatchers.h"
#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/coroutines/flow_collector.h"
#include "corvanta/core/coroutines/job.h"
#include "corvanta/core/coroutines/launch.h"
#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/core/coroutines/single_flight.h"
#include "corvanta/core/coroutines/state_flow.h"
#include "corvanta/core/coroutines/supervisor_scope.h"
#include "corvanta/core/coroutines/suspend_cancellable.h"
#include "corvanta/core/coroutines/task.h"
#include "corvanta/core/coroutines/with_context.h"

/*
 * Runs a use case's stream only as far as its first item and returns that item's value, throwing a
 * std::runtime_error when the stream ends with no item or its first item is not a success.
 */
#pragma once
// The first item of a use case's stream, which must be a success: its value.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/core/model/result_state.h"

namespace corvanta::testing {

template <class T>
Task<void> keepFirst(Flow<ResultState<T>> stream, std::shared_ptr<std::optional<ResultState<T>>> item) {
  auto keep = [item](ResultState<T> value) { *item = std::move(value); };
  // take(1) ends the collection after the first item, so runBlocking returns even for a stream
  // that would go on.
  Task<void> collecting = stream.take(1).collect(keep);
  co_await std::move(collecting);
}

template <class T>
T firstSuccess(Flow<ResultState<T>> stream) {
  auto item = std::make_shared<std::optional<ResultState<T>>>();
  runBlocking(keepFirst<T>(std::move(stream), item));
  // An empty optional means the stream ended with no item, and the message says "nothing";
  // otherwise it carries the item's own text.
  if (!*item || !(*item)->isSuccess()) {
    throw std::runtime_error("no success item: " + (*item ? (*item)->toString() : std::string("nothing")));
  }
  return *(*item)->getOrNull();
}

}  // namespace corvanta::testing

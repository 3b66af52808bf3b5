#pragma once
// The items of a use case's stream, collected from plain test code, and the one item a
// single-item use case answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/core/error/throwable.h"
#include "corvanta/core/model/result_state.h"
#include "corvanta/models/error/no_session_exception.h"

namespace corvanta::testing {

template <class T>
std::string itemsText(const std::vector<ResultState<T>>& items) {
  std::string text;
  for (const auto& item : items) text += item.toString() + "\n";
  return text;
}

template <class T>
Task<void> keepAll(Flow<ResultState<T>> stream, std::shared_ptr<std::vector<ResultState<T>>> items) {
  auto keep = [items](ResultState<T> item) { items->push_back(std::move(item)); };
  Task<void> collecting = stream.collect(keep);
  co_await std::move(collecting);
}

// Every item of a whole collection (the first `limit` of a continuing one); the stream must end
// normally.
template <class T>
std::vector<ResultState<T>> collect(Flow<ResultState<T>> stream, std::size_t limit = SIZE_MAX) {
  auto items = std::make_shared<std::vector<ResultState<T>>>();
  runBlocking(keepAll<T>(limit == SIZE_MAX ? stream : stream.take(limit), items));
  return *items;
}

template <class T>
const T& onlySuccess(const std::vector<ResultState<T>>& items) {
  EXPECT_EQ(items.size(), 1u);
  if (items.empty() || !items[0].isSuccess())
    throw std::runtime_error("no success item: " + itemsText(items));
  return *items[0].getOrNull();
}

// The error of the one failure item.
template <class T>
std::exception_ptr onlyFailure(const std::vector<ResultState<T>>& items) {
  EXPECT_EQ(items.size(), 1u);
  if (items.empty() || !items[0].isFailure())
    throw std::runtime_error("no failure item: " + itemsText(items));
  return items[0].exceptionOrNull();
}

// What a profile read gives when the backend cannot be reached and nothing is cached for the
// signed-in account: NoSessionException carrying the transport failure.
inline ::testing::AssertionResult isNoSessionOverTransportFailure(const std::exception_ptr& error) {
  const auto* noSession = dynamic_cast<const NoSessionException*>(asThrowable(error));
  if (!noSession) return ::testing::AssertionFailure() << "not a NoSessionException: " << errorText(error);
  if (!isErrorOf<IOException>(noSession->cause())) {
    return ::testing::AssertionFailure() << "its cause is no transport failure: " << errorText(noSession->cause());
  }
  return ::testing::AssertionSuccess();
}

}  // namespace corvanta::testing

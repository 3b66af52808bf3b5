/*
 * Starts count getUser calls as separate jobs on the I/O dispatcher and waits for all of them,
 * collecting each response or exception under one mutex in a shared GetUserOutcomes.
 */
#pragma once
// getUser calls started at once on the I/O dispatcher, with every answer and error kept.
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "corvanta/core/coroutines/dispatchers.h"
#include "corvanta/core/coroutines/launch.h"
#include "corvanta/data/user/datasource/user_data_source.h"

namespace corvanta::testing {

struct GetUserOutcomes {
  std::mutex mutex;
  std::vector<UserResponse> answers;
  std::vector<std::exception_ptr> errors;
};

// Catches every exception, so each failure is kept as a value instead of escaping the job.
inline Task<void> callGetUser(std::shared_ptr<UserDataSource> source, std::shared_ptr<GetUserOutcomes> outcomes) {
  try {
    UserResponse answer = co_await source->getUser();
    std::lock_guard lock(outcomes->mutex);
    outcomes->answers.push_back(std::move(answer));
  } catch (...) {
    std::lock_guard lock(outcomes->mutex);
    outcomes->errors.push_back(std::current_exception());
  }
}

inline Task<void> getUserCallsAtOnce(std::shared_ptr<UserDataSource> source, std::shared_ptr<GetUserOutcomes> outcomes,
                                     std::size_t count) {
  std::vector<std::shared_ptr<Job>> calls;
  calls.reserve(count);
  // All jobs are launched before the first join, so they run at once; joining in order only waits
  // for each, and a count of zero returns at once.
  for (std::size_t i = 0; i < count; ++i) calls.push_back(launch(Dispatchers::io(), callGetUser(source, outcomes)));
  for (const auto& call : calls) co_await call->join();
}

}  // namespace corvanta::testing

/*
 * Runs one GET of the "user" route through an HttpClient and tallies its outcome into shared
 * counters, keeping the text of only the first failure; many such tasks can share one
 * RequestOutcomes.
 */
#pragma once
// GET "user" through an HTTP client, counting the answers and keeping the first error's text.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "corvanta/core/error/throwable.h"
#include "corvanta/data/core/network/http_client.h"
#include "corvanta/models/remote/user/user_response.h"

namespace corvanta::testing {

struct UserRoute {
  static constexpr std::string_view kPath = "user";
};

struct RequestOutcomes {
  std::atomic<int> ok{0};
  std::atomic<int> failed{0};
  std::mutex mutex;
  std::string firstError;
  int done() const { return ok.load() + failed.load(); }
};

inline Task<void> fetchUser(std::shared_ptr<HttpClient> client, RequestOutcomes* outcomes) {
  try {
    co_await client->get<UserResponse>(UserRoute{});
    ++outcomes->ok;
  } catch (...) {
    {
      std::lock_guard lock(outcomes->mutex);
      // The text is stored before failed rises, so once done() reaches the request count the first
      // error's text is already in place.
      if (outcomes->firstError.empty()) outcomes->firstError = errorText(std::current_exception());
    }
    ++outcomes->failed;
  }
}

}  // namespace corvanta::testing

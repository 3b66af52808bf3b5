#pragma once
// Knobs of the HTTP client that only tests turn: shorter time-outs and another transport. The
// library itself always builds its client with the defaults.
#include <chrono>
#include <memory>

#include "corvanta/data/core/network/http_transport.h"

namespace corvanta {

struct HttpClientOptions {
  std::chrono::milliseconds requestTimeout{60000};
  std::chrono::milliseconds connectTimeout{60000};
  std::shared_ptr<HttpTransport> transport{};  // the process-wide transport when null
};

}  // namespace corvanta

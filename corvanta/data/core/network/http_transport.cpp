#include "corvanta/data/core/network/http_transport.h"

#include <cstdlib>

#include "corvanta/data/core/network/curl_http_transport.h"

namespace corvanta {

std::shared_ptr<HttpTransport> HttpTransport::shared() {
  // Never destroyed: a transfer may still be running when the process exits.
  static auto* transport = [] {
    auto* made = new std::shared_ptr<HttpTransport>(std::make_shared<CurlHttpTransport>());
    // Registered once libcurl and the TLS library under it have started, so it runs before their
    // exit clean-up: the transport stops using them first.
    std::atexit([] { (*HttpTransport::shared()).shutdownAtExit(); });
    return made;
  }();
  return *transport;
}

}  // namespace corvanta

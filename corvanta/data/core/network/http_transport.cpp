#include "corvanta/data/core/network/http_transport.h"

#include "corvanta/data/core/network/curl_http_transport.h"

namespace corvanta {

std::shared_ptr<HttpTransport> HttpTransport::shared() {
  // Never destroyed: a transfer may still be running when the process exits.
  static auto* transport = new std::shared_ptr<HttpTransport>(std::make_shared<CurlHttpTransport>());
  return *transport;
}

}  // namespace corvanta

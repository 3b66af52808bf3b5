#pragma once
// The HTTP client's own failures. The time-out and the transport failure are of the
// input/output family (the user data layer answers from its cache on those); the others are not.
#include <string>

#include "corvanta/core/error/throwable.h"

namespace corvanta {

// The request time-out passed after the request was handed to the transport:
// "Request timeout has expired [url=<url>, request_timeout=<ms> ms]".
class HttpRequestTimeoutException : public IOException {
 public:
  HttpRequestTimeoutException(const std::string& url, long long timeoutMillis);
  std::string qualifiedName() const override;
};

// Any other failure of the exchange (no connection, TLS, a bad peer): "Exception in http
// request: " and the transport's description; the transport's error is the cause.
class HttpRequestException : public IOException {
 public:
  HttpRequestException(const std::string& description, std::exception_ptr cause);
  std::string qualifiedName() const override;
};

// The answer's body is not JSON, so it cannot become the asked record.
class NoTransformationFoundException : public UnsupportedOperationException {
 public:
  NoTransformationFoundException(const std::string& contentType, const std::string& typeName, const std::string& url);
  std::string qualifiedName() const override;
};

// A call was redirected more often than its sends allow: "Max send count 20 exceeded".
class SendCountExceedException : public IllegalStateException {
 public:
  explicit SendCountExceedException(int maxSendCount);
  std::string qualifiedName() const override;
};

}  // namespace corvanta

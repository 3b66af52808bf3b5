/*
 * Builds the messages and qualified names of the HTTP client's own exceptions. Each constructor
 * formats its message and hands it to its base class as an optional string; each qualifiedName
 * joins kPackage with the class name.
 */
#include "corvanta/data/core/network/http_exceptions.h"

#include <optional>

namespace corvanta {

namespace {
constexpr const char* kPackage = "com.ostrelvane.corvanta.sdk.data.core.network.";
}

HttpRequestTimeoutException::HttpRequestTimeoutException(const std::string& url, long long timeoutMillis)
    : IOException(std::optional<std::string>("Request timeout has expired [url=" + url +
                                             ", request_timeout=" + std::to_string(timeoutMillis) + " ms]")) {}
std::string HttpRequestTimeoutException::qualifiedName() const {
  return std::string(kPackage) + "HttpRequestTimeoutException";
}

// `cause` is passed on to IOException alongside the message.
HttpRequestException::HttpRequestException(const std::string& description, std::exception_ptr cause)
    : IOException(std::optional<std::string>("Exception in http request: " + description), std::move(cause)) {}
std::string HttpRequestException::qualifiedName() const { return std::string(kPackage) + "HttpRequestException"; }

// An empty content type reads as "no Content-Type", so a missing header and an empty one look
// alike.
NoTransformationFoundException::NoTransformationFoundException(const std::string& contentType,
                                                               const std::string& typeName, const std::string& url)
    : UnsupportedOperationException(std::optional<std::string>(
          "No transformation found: " + (contentType.empty() ? std::string("no Content-Type") : contentType) +
          " -> " + typeName + " with response from " + url)) {}
std::string NoTransformationFoundException::qualifiedName() const {
  return std::string(kPackage) + "NoTransformationFoundException";
}

// For example, 20 gives "Max send count 20 exceeded".
SendCountExceedException::SendCountExceedException(int maxSendCount)
    : IllegalStateException(std::optional<std::string>("Max send count " + std::to_string(maxSendCount) + " exceeded")) {}
std::string SendCountExceedException::qualifiedName() const {
  return std::string(kPackage) + "SendCountExceedException";
}

}  // namespace corvanta

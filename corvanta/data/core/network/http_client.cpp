/*
 * Implements HttpClient's request path. The constructor checks the base URL and derives
 * baseDirectory_, and resolve turns a route path into a URL. Exchange builds each send's headers,
 * takes each answer in (following redirects) and turns transport failures into the client's
 * errors. The run coroutine drives one Exchange per call: request() before every send, take() on
 * every answer, and fail() from inside the catch of a TransportException. Url wraps libcurl's URL
 * API for parsing and resolving, and every error leaves through logAndThrow so that it is logged
 * before it propagates.
 */
#include "corvanta/data/core/network/http_client.h"

#include <curl/curl.h>

#include <algorithm>

#include "corvanta/data/core/network/http_log.h"
#include "corvanta/models/error/error_response.h"
#include "corvanta/models/error/server_response_exception.h"
#include "corvanta/platform/device/get_platform.h"

namespace corvanta {

namespace {

// Counts sends, the first included: if the 20th send's answer is a redirect, take throws instead
// of following it, so at most 19 redirects are taken.
constexpr int kMaxSends = 20;
constexpr const char* kUserAgent = "CorvantaSDK HttpClient";
constexpr const char* kJson = "application/json";

// Header names compare without regard to ASCII case.
bool sameName(std::string_view a, std::string_view b) {
  // Only A-Z are folded; any other byte, including those above 0x7F, must match exactly.
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The first header with a matching name wins; the pointer stays valid only while `headers` is
// unchanged, and is null when the name is absent.
const std::string* findHeader(const std::vector<HttpHeader>& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (sameName(header.name, name)) return &header.value;
  }
  return nullptr;
}

// application/json with any parameters, or any application/...+json type.
bool isJsonContentType(std::string_view contentType) {
  // For example, " Application/Problem+JSON ; charset=utf-8" becomes "Application/Problem+JSON",
  // which passes through the prefix and suffix test.
  std::string_view media = contentType.substr(0, contentType.find(';'));
  const auto first = media.find_first_not_of(" \t");
  media = first == std::string_view::npos ? std::string_view() : media.substr(first);
  // On an empty view find_last_not_of gives npos, and npos + 1 wraps to 0, so the result stays
  // empty.
  media = media.substr(0, media.find_last_not_of(" \t") + 1);
  constexpr std::string_view kApplication = "application/";
  constexpr std::string_view kJsonSuffix = "+json";
  return sameName(media, kJson) ||
         (media.size() >= kApplication.size() + kJsonSuffix.size() &&
          sameName(media.substr(0, kApplication.size()), kApplication) &&
          sameName(media.substr(media.size() - kJsonSuffix.size()), kJsonSuffix));
}

// 300 and 304 are not listed: such answers go straight to the status check.
bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A parsed URL; `resolve` reads a reference (absolute or relative) against it.
class Url {
 public:
  // valid_ turns false when the handle cannot be made or the text does not parse; every part()
  // then answers empty and resolve answers false.
  explicit Url(const std::string& text) : handle_(curl_url()) {
    if (!handle_ || curl_url_set(handle_, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) valid_ = false;
  }
  ~Url() { curl_url_cleanup(handle_); }
  Url(const Url&) = delete;
  Url& operator=(const Url&) = delete;

  bool isAbsoluteHttp() const {
    auto scheme = part(CURLUPART_SCHEME);
    auto host = part(CURLUPART_HOST);
    return valid_ && (scheme == "http" || scheme == "https") && !host.empty();
  }
  // The reference replaces the held URL, read against it, so later part() calls describe the
  // resolved URL.
  bool resolve(const std::string& reference) {
    return valid_ && curl_url_set(handle_, CURLUPART_URL, reference.c_str(), 0) == CURLUE_OK;
  }
  std::string text() const { return part(CURLUPART_URL); }
  std::string scheme() const { return part(CURLUPART_SCHEME); }
  std::string authority() const { return part(CURLUPART_HOST) + ":" + part(CURLUPART_PORT, CURLU_DEFAULT_PORT); }

 private:
  // An invalid URL and a part that is absent both yield the empty string.
  std::string part(CURLUPart which, unsigned flags = 0) const {
    char* value = nullptr;
    if (!valid_ || curl_url_get(handle_, which, &value, flags) != CURLUE_OK) return {};
    std::string out(value);
    curl_free(value);
    return out;
  }

  CURLU* handle_;
  bool valid_ = true;
};

// A path that resolves against the base URL by plain appending to the base's directory: letters,
// digits, "-", "_", "~" and inner single slashes (no dot segments, nothing to encode).
bool isPlainRelativePath(std::string_view path) {
  // "users/me" passes; "/users", "a//b", "../x" and "a?b" fail and are resolved by libcurl
  // instead.
  if (path.empty() || path.front() == '/' || path.find("//") != std::string_view::npos) return false;
  return std::all_of(path.begin(), path.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '~' || c == '/';
  });
}

// The same exception object is rethrown after logging, so callers catch its own type.
[[noreturn]] void logAndThrow(std::string_view phase, std::string_view url, const std::exception_ptr& error) {
  http_log::failure(phase, url, error);
  std::rethrow_exception(error);
}

}  // namespace

HttpClient::HttpClient(std::string baseUrl, std::shared_ptr<AuthApi> authApi, HttpClientOptions options)
    : baseUrl_(std::move(baseUrl)), authApi_(std::move(authApi)), options_(std::move(options)) {
  if (!Url(baseUrl_).isAbsoluteHttp()) {
    throw IllegalArgumentException(std::optional<std::string>("The backend base URL \"" + baseUrl_ +
                                                              "\" is not an absolute http or https URL"));
  }
  // The base is parsed once: a plain relative path then resolves by appending it to the base's
  // directory, which is what resolving a one-letter path shows.
  Url probe(baseUrl_);
  if (probe.resolve("x")) {
    std::string resolved = probe.text();
    if (resolved.ends_with("/x")) baseDirectory_ = resolved.substr(0, resolved.size() - 1);
  }
  transport_ = options_.transport ? options_.transport : HttpTransport::shared();
  platform_ = getPlatform();
}

// The fast path skips parsing; any other path is resolved against a fresh parse of the base, and
// one libcurl rejects throws IllegalArgumentException.
std::string HttpClient::resolve(const std::string& path) const {
  if (!baseDirectory_.empty() && isPlainRelativePath(path)) {
    std::string url;
    url.reserve(baseDirectory_.size() + path.size());
    url += baseDirectory_;
    url += path;
    return url;
  }
  Url url(baseUrl_);
  if (!url.resolve(path)) {
    throw IllegalArgumentException(std::optional<std::string>("The request path \"" + path + "\" is not a valid URL path"));
  }
  return url.text();
}

Task<HttpAnswer> HttpClient::execute(std::string method, std::string path, std::optional<std::string> jsonBody) {
  // KeepAnswer hands back the checked answer without reading its body.
  return run<HttpAnswer>(this, std::move(method), std::move(path), std::move(jsonBody), KeepAnswer{});
}

HttpClient::Exchange::Exchange(HttpClient& client, std::optional<std::string> token, std::string method,
                               std::string path, std::optional<std::string> jsonBody)
    : client_(client), token_(std::move(token)), followsRedirects_(method == "GET" || method == "HEAD") {
  // Read anew for every request: the locale may change while the host runs.
  language_ = client.platform_->langTag();
  answer_.url = client.resolve(path);
  answer_.method = std::move(method);
  if (jsonBody) body_ = std::move(*jsonBody);
  // Computed once, so every send carries the same length; it is "0" without a body.
  contentLength_ = std::to_string(body_.size());
}

TransportRequest HttpClient::Exchange::request() {
  // sends_ includes this send; take compares it with kMaxSends.
  ++sends_;
  TransportRequest request;
  request.method = answer_.method;
  request.url = answer_.url;
  // The headers of each send, in their order; the token travels only to our backend's host.
  request.headers.reserve(7);
  // withToken_ is cleared by a redirect to another authority and stays cleared for every later
  // send of this call.
  if (token_ && withToken_) request.headers.push_back({"Authorization", *token_});
  request.headers.push_back({"Accept-Language", language_});
  request.headers.push_back({"Accept", kJson});
  request.headers.push_back({"Accept-Charset", "UTF-8"});
  request.headers.push_back({"User-Agent", kUserAgent});
  request.headers.push_back({"Content-Length", contentLength_});
  request.headers.push_back({"Content-Type", kJson});
  // Only GET and HEAD may be sent again (after a redirect): other requests hand their body to
  // the transport instead of a copy.
  request.body = followsRedirects_ ? body_ : std::move(body_);
  request.timeout = client_.options_.requestTimeout;
  request.connectTimeout = client_.options_.connectTimeout;
  http_log::request(request.url, request.method, request.headers, request.body);
  return request;
}

void HttpClient::Exchange::fail(const TransportException& error) {
  const std::string& url = answer_.url;
  // fail runs inside run's catch block, so current_exception is the transport's error and becomes
  // the cause; time-outs report the configured request timeout in milliseconds.
  logAndThrow("REQUEST ", url,
              error.kind() == TransportException::Kind::Timeout
                  ? makeError<HttpRequestTimeoutException>(url, client_.options_.requestTimeout.count())
                  : makeError<HttpRequestException>(error.what(), std::current_exception()));
}

bool HttpClient::Exchange::take(TransportResponse&& response) {
  std::string& current = answer_.url;
  http_log::answer(current, answer_.method, response);

  const std::string* location = findHeader(response.headers, "Location");
  if (followsRedirects_ && isRedirect(response.status) && location) {
    // Checked before resolving, so a redirect answer counts even when its Location turns out
    // unusable.
    if (sends_ == kMaxSends) logAndThrow("RESPONSE ", current, makeError<SendCountExceedException>(kMaxSends));
    Url next(current);
    const std::string fromScheme = next.scheme();
    const std::string fromAuthority = next.authority();
    // Never from https down to http: the answer then reaches the status check as it is.
    if (next.resolve(*location) && !(fromScheme == "https" && next.scheme() == "http")) {
      // The token is for our backend only: it does not travel to another host, nor back.
      if (next.authority() != fromAuthority) withToken_ = false;
      // `current` aliases answer_.url, so the next request() goes to the new URL with the same
      // method and body.
      current = next.text();
      return false;
    }
  }

  answer_.status = response.status;
  answer_.headers = std::move(response.headers);
  answer_.body = std::move(response.body);
  // The unsigned cast wraps statuses below 200 to huge values, so one comparison covers 200..299.
  if (static_cast<unsigned long>(answer_.status - 200) < 100) return true;

  // Decode goes through readBody, so an error body that is not JSON or does not decode throws
  // NoTransformationFoundException or JsonConvertException instead of ServerResponseException.
  ErrorResponse errorResponse = Decode<ErrorResponse>{}(answer_);
  logAndThrow("RESPONSE ", current,
              makeError<ServerResponseException>(static_cast<std::int32_t>(answer_.status), std::move(errorResponse)));
}

void HttpClient::requireJson(const HttpAnswer& answer, std::string_view typeName) {
  const std::string* contentType = findHeader(answer.headers, "Content-Type");
  if (!contentType || !isJsonContentType(*contentType)) {
    logAndThrow("RESPONSE ", answer.url,
                makeError<NoTransformationFoundException>(contentType ? *contentType : std::string(),
                                                          std::string(typeName), answer.url));
  }
}

void HttpClient::refuseBody(const HttpAnswer& answer, std::exception_ptr error) {
  // The codec's error becomes the cause of the thrown JsonConvertException.
  logAndThrow("RESPONSE ", answer.url, makeError<json::JsonConvertException>(std::move(error)));
}

std::shared_ptr<HttpClient> HttpClientProvider::jsonClient(std::string baseUrl, std::shared_ptr<AuthApi> authApi) {
  // Built with default options, so the shared transport and 60-second time-outs apply.
  return std::make_shared<HttpClient>(std::move(baseUrl), std::move(authApi));
}

}  // namespace corvanta

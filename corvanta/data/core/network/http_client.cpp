#include "corvanta/data/core/network/http_client.h"

#include <curl/curl.h>

#include <algorithm>

#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/data/core/network/http_log.h"
#include "corvanta/models/error/error_response.h"
#include "corvanta/models/error/server_response_exception.h"
#include "corvanta/platform/device/get_platform.h"

namespace corvanta {

namespace {

constexpr int kMaxSends = 20;
constexpr const char* kUserAgent = "CorvantaSDK HttpClient";
constexpr const char* kJson = "application/json";

// Header names compare without regard to ASCII case.
bool sameName(std::string_view a, std::string_view b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

const std::string* findHeader(const std::vector<HttpHeader>& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (sameName(header.name, name)) return &header.value;
  }
  return nullptr;
}

// application/json with any parameters, or any application/...+json type.
bool isJsonContentType(std::string_view contentType) {
  std::string_view media = contentType.substr(0, contentType.find(';'));
  const auto first = media.find_first_not_of(" \t");
  media = first == std::string_view::npos ? std::string_view() : media.substr(first);
  media = media.substr(0, media.find_last_not_of(" \t") + 1);
  constexpr std::string_view kApplication = "application/";
  constexpr std::string_view kJsonSuffix = "+json";
  return sameName(media, kJson) ||
         (media.size() >= kApplication.size() + kJsonSuffix.size() &&
          sameName(media.substr(0, kApplication.size()), kApplication) &&
          sameName(media.substr(media.size() - kJsonSuffix.size()), kJsonSuffix));
}

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A parsed URL; `resolve` reads a reference (absolute or relative) against it.
class Url {
 public:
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
  bool resolve(const std::string& reference) {
    return valid_ && curl_url_set(handle_, CURLUPART_URL, reference.c_str(), 0) == CURLUE_OK;
  }
  std::string text() const { return part(CURLUPART_URL); }
  std::string scheme() const { return part(CURLUPART_SCHEME); }
  std::string authority() const { return part(CURLUPART_HOST) + ":" + part(CURLUPART_PORT, CURLU_DEFAULT_PORT); }

 private:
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
  if (path.empty() || path.front() == '/' || path.find("//") != std::string_view::npos) return false;
  return std::all_of(path.begin(), path.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '~' || c == '/';
  });
}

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
  std::optional<std::string> token;
  if (authApi_) {
    // Blocks this thread in a nested event loop until the token or its error arrives; the wait is
    // not tied to this request's cancellation and is not part of its time-out. A Firebase request
    // made here is driven by this nested loop itself, and any other answer resumes the token task
    // on this loop, so it never needs another worker of this thread's dispatcher: every I/O worker
    // may wait here at once.
    token = runBlocking(authApi_->token());
  }
  // Read anew for every request: the locale may change while the host runs.
  const std::string language = platform_->langTag();
  std::string current = resolve(path);
  std::string body = jsonBody ? std::move(*jsonBody) : std::string();
  const std::string contentLength = std::to_string(body.size());
  // The headers of each send, in their order; the token travels only to our backend's host.
  auto headersFor = [&](bool withToken) {
    std::vector<HttpHeader> headers;
    headers.reserve(7);
    if (token && withToken) headers.push_back({"Authorization", *token});
    headers.push_back({"Accept-Language", language});
    headers.push_back({"Accept", kJson});
    headers.push_back({"Accept-Charset", "UTF-8"});
    headers.push_back({"User-Agent", kUserAgent});
    headers.push_back({"Content-Length", contentLength});
    headers.push_back({"Content-Type", kJson});
    return headers;
  };
  // Only GET and HEAD may be sent again (after a redirect): other requests hand their body to
  // the transport instead of a copy.
  const bool followsRedirects = method == "GET" || method == "HEAD";
  bool withToken = true;

  for (int sends = 1;; ++sends) {
    TransportRequest request;
    request.method = method;
    request.url = current;
    request.headers = headersFor(withToken);
    request.body = followsRedirects ? body : std::move(body);
    request.timeout = options_.requestTimeout;
    request.connectTimeout = options_.connectTimeout;
    http_log::request(current, method, request.headers, request.body);

    TransportResponse response;
    std::exception_ptr failure;
    try {
      response = co_await transport_->send(std::move(request));
    } catch (const TransportException& error) {
      failure = error.kind() == TransportException::Kind::Timeout
                    ? makeError<HttpRequestTimeoutException>(current, options_.requestTimeout.count())
                    : makeError<HttpRequestException>(error.what(), std::current_exception());
    }
    if (failure) logAndThrow("REQUEST ", current, failure);
    http_log::answer(current, method, response);

    const std::string* location = findHeader(response.headers, "Location");
    if (followsRedirects && isRedirect(response.status) && location) {
      if (sends == kMaxSends) logAndThrow("RESPONSE ", current, makeError<SendCountExceedException>(kMaxSends));
      Url next(current);
      const std::string fromScheme = next.scheme();
      const std::string fromAuthority = next.authority();
      // Never from https down to http: the answer then reaches the status check as it is.
      if (next.resolve(*location) && !(fromScheme == "https" && next.scheme() == "http")) {
        // The token is for our backend only: it does not travel to another host, nor back.
        if (next.authority() != fromAuthority) withToken = false;
        current = next.text();
        continue;
      }
    }

    HttpAnswer answer{response.status, std::move(method), std::move(current), std::move(response.headers),
                      std::move(response.body)};
    if (static_cast<unsigned long>(answer.status - 200) < 100) co_return answer;

    std::optional<ErrorResponse> errorResponse;
    auto decode = [&errorResponse](std::string_view text) {
      errorResponse.emplace(json::sdkJson().decode<ErrorResponse>(text));
    };
    readBody(answer, ErrorResponse::serializer().descriptor().serialName(), decode);
    logAndThrow("RESPONSE ", answer.url,
                makeError<ServerResponseException>(static_cast<std::int32_t>(answer.status), std::move(*errorResponse)));
  }
}

void HttpClient::readBody(const HttpAnswer& answer, std::string_view typeName,
                          const std::function<void(std::string_view)>& decode) {
  const std::string* contentType = findHeader(answer.headers, "Content-Type");
  if (!contentType || !isJsonContentType(*contentType)) {
    logAndThrow("RESPONSE ", answer.url,
                makeError<NoTransformationFoundException>(contentType ? *contentType : std::string(),
                                                          std::string(typeName), answer.url));
  }
  std::exception_ptr failure;
  try {
    decode(answer.body);
  } catch (const json::SerializationException&) {
    failure = makeError<json::JsonConvertException>(std::current_exception());
  }
  if (failure) logAndThrow("RESPONSE ", answer.url, failure);
}

std::shared_ptr<HttpClient> HttpClientProvider::jsonClient(std::string baseUrl, std::shared_ptr<AuthApi> authApi) {
  return std::make_shared<HttpClient>(std::move(baseUrl), std::move(authApi));
}

}  // namespace corvanta

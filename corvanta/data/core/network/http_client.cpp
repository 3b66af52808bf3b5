#include "corvanta/data/core/network/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/core/text/text.h"
#include "corvanta/models/error/error_response.h"
#include "corvanta/models/error/server_response_exception.h"
#include "corvanta/platform/device/get_platform.h"

namespace corvanta {

namespace {

constexpr int kMaxSends = 20;
constexpr const char* kUserAgent = "CorvantaSDK HttpClient";
constexpr const char* kJson = "application/json";

std::string lowercase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Header names compare without regard to ASCII case.
bool sameName(std::string_view a, std::string_view b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<std::string> findHeader(const std::vector<HttpHeader>& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (sameName(header.name, name)) return header.value;
  }
  return std::nullopt;
}

// application/json with any parameters, or any application/...+json type.
bool isJsonContentType(std::string_view contentType) {
  std::string media = lowercase(contentType.substr(0, contentType.find(';')));
  media.erase(media.find_last_not_of(" \t") + 1);
  media.erase(0, media.find_first_not_of(" \t"));
  return media == kJson || (media.starts_with("application/") && media.ends_with("+json"));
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

// One message per request or answer, written whole so that messages of parallel requests do
// not interleave.
void writeLog(const std::string& message) {
  static std::mutex mutex;
  std::string line = "HttpClient: " + message + "\n";
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// The token is a credential: the log shows that it was sent, never its value.
std::string loggedValue(const HttpHeader& header) {
  return sameName(header.name, "authorization") ? std::string("***") : header.value;
}

void appendHeaders(std::string& out, const std::vector<HttpHeader>& headers) {
  for (const auto& header : headers) out += "-> " + header.name + ": " + loggedValue(header) + "\n";
}

void appendBody(std::string& out, const std::vector<HttpHeader>& headers, const std::string& body) {
  out += "BODY Content-Type: " + findHeader(headers, "Content-Type").value_or("null") + "\n";
  out += "BODY START\n" + text::wellFormed(body) + "\nBODY END";
}

bool isContentHeader(const HttpHeader& header) {
  return sameName(header.name, "content-type") || sameName(header.name, "content-length");
}

void logRequest(const std::string& url, const std::string& method, const std::vector<HttpHeader>& headers,
                const std::string& body) {
  std::vector<HttpHeader> common;
  std::vector<HttpHeader> content;
  for (const auto& header : headers) (isContentHeader(header) ? content : common).push_back(header);
  std::string out = "REQUEST: " + url + "\nMETHOD: " + method + "\nCOMMON HEADERS\n";
  appendHeaders(out, common);
  out += "CONTENT HEADERS\n";
  appendHeaders(out, content);
  appendBody(out, headers, body);
  writeLog(out);
}

void logAnswer(const std::string& url, const std::string& method, const TransportResponse& response) {
  std::string out = "RESPONSE: " + std::to_string(response.status) + "\nMETHOD: " + method + "\nFROM: " + url +
                    "\nCOMMON HEADERS\n";
  appendHeaders(out, response.headers);
  appendBody(out, response.headers, response.body);
  writeLog(out);
}

[[noreturn]] void logAndThrow(const char* phase, const std::string& url, std::exception_ptr error) {
  writeLog(std::string(phase) + url + " failed with exception: " + errorText(error));
  std::rethrow_exception(error);
}

}  // namespace

HttpClient::HttpClient(std::string baseUrl, std::shared_ptr<AuthApi> authApi, HttpClientOptions options)
    : baseUrl_(std::move(baseUrl)), authApi_(std::move(authApi)), options_(std::move(options)) {
  if (!Url(baseUrl_).isAbsoluteHttp()) {
    throw IllegalArgumentException(std::optional<std::string>("The backend base URL \"" + baseUrl_ +
                                                              "\" is not an absolute http or https URL"));
  }
  transport_ = options_.transport ? options_.transport : HttpTransport::shared();
}

Task<HttpAnswer> HttpClient::execute(std::string method, std::string path, std::optional<std::string> jsonBody) {
  std::vector<HttpHeader> headers;
  if (authApi_) {
    // Blocks this thread in a nested event loop until the token or its error arrives; the wait is
    // not tied to this request's cancellation and is not part of its time-out. The token's
    // completion is settled on the thread of whoever answers it (the HTTP transport's own thread
    // for a Firebase request) and resumes the token task on this nested loop, so it never needs
    // another worker of this thread's dispatcher: every I/O worker may wait here at once.
    std::string token = runBlocking(authApi_->token());
    headers.push_back({"Authorization", std::move(token)});
  }
  headers.push_back({"Accept-Language", getPlatform()->langTag()});
  Url url(baseUrl_);
  if (!url.resolve(path)) {
    throw IllegalArgumentException(std::optional<std::string>("The request path \"" + path + "\" is not a valid URL path"));
  }
  headers.push_back({"Accept", kJson});
  headers.push_back({"Accept-Charset", "UTF-8"});
  headers.push_back({"User-Agent", kUserAgent});
  std::string body = jsonBody.value_or("");
  headers.push_back({"Content-Length", std::to_string(body.size())});
  headers.push_back({"Content-Type", kJson});

  std::string current = url.text();
  for (int sends = 1;; ++sends) {
    TransportRequest request;
    request.method = method;
    request.url = current;
    request.headers = headers;
    request.body = body;
    request.timeout = options_.requestTimeout;
    request.connectTimeout = options_.connectTimeout;
    logRequest(current, method, headers, body);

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
    logAnswer(current, method, response);

    auto location = findHeader(response.headers, "Location");
    if ((method == "GET" || method == "HEAD") && isRedirect(response.status) && location) {
      if (sends == kMaxSends) logAndThrow("RESPONSE ", current, makeError<SendCountExceedException>(kMaxSends));
      Url next(current);
      const std::string fromScheme = next.scheme();
      const std::string fromAuthority = next.authority();
      // Never from https down to http: the answer then reaches the status check as it is.
      if (next.resolve(*location) && !(fromScheme == "https" && next.scheme() == "http")) {
        if (next.authority() != fromAuthority) {
          // The token is for our backend only: it does not travel to another host.
          std::erase_if(headers, [](const HttpHeader& h) { return sameName(h.name, "authorization"); });
        }
        current = next.text();
        continue;
      }
    }

    HttpAnswer answer{response.status, method, current, std::move(response.headers), std::move(response.body)};
    if (static_cast<unsigned long>(answer.status - 200) < 100) co_return answer;

    std::optional<ErrorResponse> errorResponse;
    auto decode = [&errorResponse](std::string_view text) {
      errorResponse.emplace(json::sdkJson().decode<ErrorResponse>(text));
    };
    readBody(answer, ErrorResponse::serializer().descriptor().serialName(), decode);
    logAndThrow("RESPONSE ", current,
                makeError<ServerResponseException>(static_cast<std::int32_t>(answer.status), std::move(*errorResponse)));
  }
}

void HttpClient::readBody(const HttpAnswer& answer, std::string_view typeName,
                          const std::function<void(std::string_view)>& decode) {
  auto contentType = findHeader(answer.headers, "Content-Type");
  if (!contentType || !isJsonContentType(*contentType)) {
    logAndThrow("RESPONSE ", answer.url,
                makeError<NoTransformationFoundException>(contentType.value_or(""), std::string(typeName), answer.url));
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

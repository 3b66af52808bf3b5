#pragma once
// The library's one client of its backend. Every request gets the JSON content type, the bare ID
// token from AuthApi::token (when an AuthApi was given), the locale's language, and JSON
// negotiation; the answer passes the status check (200..299, else ServerResponseException with the
// decoded ErrorResponse) and its body is decoded into the asked record. Redirects are followed for
// GET and HEAD only, at most 20 sends per call. Every request and answer is logged on standard
// error with the prefix "HttpClient: ", credentials masked (see http_log.h).
//
//   struct UserPath { static constexpr std::string_view kPath = "user"; };
//   UserResponse r = co_await client->get<UserResponse>(UserPath{});
//   UserResponse s = co_await client->put<UserResponse>(UserPath{}, user);
//
// Failures: the token's own error unchanged (nothing sent); ServerResponseException;
// json::JsonConvertException ("Illegal input") for a JSON body that does not decode;
// NoTransformationFoundException for a body that is not JSON; HttpRequestTimeoutException and
// HttpRequestException (input/output family) for time-outs and transport failures;
// SendCountExceedException after 20 redirects.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvanta/core/coroutines/task.h"
#include "corvanta/data/auth/remote/auth_api.h"
#include "corvanta/data/core/json/json.h"
#include "corvanta/data/core/network/http_client_options.h"
#include "corvanta/data/core/network/http_exceptions.h"
#include "corvanta/data/core/network/http_transport.h"
#include "corvanta/models/platform/platform.h"

namespace corvanta {

// A typed route: a resource type that names its path below the base URL.
template <class Route>
concept TypedRoute = requires {
  { Route::kPath } -> std::convertible_to<std::string_view>;
};

// An answer that passed the status check, before its body is read.
struct HttpAnswer {
  long status = 0;
  std::string method;
  std::string url;
  std::vector<HttpHeader> headers;
  std::string body;
};

class HttpClient {
 public:
  // `baseUrl` must be an absolute http or https URL (else IllegalArgumentException); without an
  // `authApi` requests carry no "Authorization". `options` serve tests only.
  HttpClient(std::string baseUrl, std::shared_ptr<AuthApi> authApi, HttpClientOptions options = {});

  const std::string& baseUrl() const noexcept { return baseUrl_; }

  template <class Response, TypedRoute Route>
  Task<Response> get(Route) {
    return run<Response>(this, "GET", std::string(Route::kPath), std::nullopt, Decode<Response>{});
  }
  template <class Response, TypedRoute Route>
  Task<Response> post(Route) {
    return run<Response>(this, "POST", std::string(Route::kPath), std::nullopt, Decode<Response>{});
  }
  template <class Response, TypedRoute Route, class Body>
  Task<Response> post(Route, const Body& body) {
    return run<Response>(this, "POST", std::string(Route::kPath), json::sdkJson().encode(body), Decode<Response>{});
  }
  template <class Response, TypedRoute Route>
  Task<Response> put(Route) {
    return run<Response>(this, "PUT", std::string(Route::kPath), std::nullopt, Decode<Response>{});
  }
  template <class Response, TypedRoute Route, class Body>
  Task<Response> put(Route, const Body& body) {
    return run<Response>(this, "PUT", std::string(Route::kPath), json::sdkJson().encode(body), Decode<Response>{});
  }

  // Prepares, sends and checks one request: the steps every typed call goes through. `jsonBody`
  // is the body already written by the JSON codec; none for a request without a body.
  Task<HttpAnswer> execute(std::string method, std::string path, std::optional<std::string> jsonBody);

  // The caller's body read: decodes a JSON answer with `decode` (called with the body as a
  // std::string_view) and returns what it returns, else raises the no-transformation error for
  // `typeName`; a body the codec refuses raises JsonConvertException. A failure is logged as a
  // failed answer.
  template <class Decoder>
  static auto readBody(const HttpAnswer& answer, std::string_view typeName, Decoder&& decode) {
    requireJson(answer, typeName);
    try {
      return decode(std::string_view(answer.body));
    } catch (const json::SerializationException&) {
      refuseBody(answer, std::current_exception());
    }
  }

 private:
  // One call's sends: the request prepared once, each answer taken in, redirects followed. Kept
  // out of the coroutine so that a call costs one coroutine frame of its own.
  class Exchange {
   public:
    // `token`: the "Authorization" value; none without an AuthApi.
    Exchange(HttpClient& client, std::optional<std::string> token, std::string method, std::string path,
             std::optional<std::string> jsonBody);
    // The next send's request, logged.
    TransportRequest request();
    // True when `response` is the final answer (it passed the status check); false when a
    // redirect was taken and another send follows. Raises the failure table's errors.
    bool take(TransportResponse&& response);
    // The transport's failure as the client's error, logged.
    [[noreturn]] void fail(const TransportException& error);
    HttpAnswer& answer() noexcept { return answer_; }

   private:
    HttpClient& client_;
    std::optional<std::string> token_;
    std::string language_;
    std::string body_;
    std::string contentLength_;
    bool followsRedirects_;
    bool withToken_ = true;
    int sends_ = 0;
    HttpAnswer answer_;  // method and URL of the current send, then the final answer
  };

  template <class Response>
  struct Decode {
    Response operator()(HttpAnswer& answer) const {
      const auto& serializer = json::serializerOf<Response>();
      return readBody(answer, serializer.descriptor().serialName(),
                      [&serializer](std::string_view body) { return json::sdkJson().decode(serializer, body); });
    }
  };
  struct KeepAnswer {
    HttpAnswer operator()(HttpAnswer& answer) const { return std::move(answer); }
  };

  // The coroutine of every call: sends until the final answer, which `finish` turns into the
  // result.
  template <class Result, class Finish>
  static Task<Result> run(HttpClient* self, std::string method, std::string path,
                          std::optional<std::string> jsonBody, Finish finish) {
    // The token is awaited, fetched anew for this request: the wait holds no thread, ends at once
    // when the request is cancelled, and is not part of the request's time-out.
    std::optional<std::string> token;
    if (self->authApi_) {
      Task<std::string> fetching = self->authApi_->token();
      token = co_await std::move(fetching);
    }
    Exchange exchange(*self, std::move(token), std::move(method), std::move(path), std::move(jsonBody));
    for (;;) {
      TransportResponse response;
      try {
        response = co_await self->transport_->send(exchange.request());
      } catch (const TransportException& error) {
        exchange.fail(error);
      }
      if (exchange.take(std::move(response))) co_return finish(exchange.answer());
    }
  }

  // Raises NoTransformationFoundException (logged) unless the answer is JSON.
  static void requireJson(const HttpAnswer& answer, std::string_view typeName);
  // Raises JsonConvertException for the codec's `error` (logged).
  [[noreturn]] static void refuseBody(const HttpAnswer& answer, std::exception_ptr error);

  // The URL of `path` below the base URL.
  std::string resolve(const std::string& path) const;

  std::string baseUrl_;
  std::string baseDirectory_;  // the base up to its last "/"; empty when it cannot serve as such
  std::shared_ptr<AuthApi> authApi_;
  HttpClientOptions options_;
  std::shared_ptr<HttpTransport> transport_;
  std::shared_ptr<Platform> platform_;  // for the language of each request
};

class HttpClientProvider {
 public:
  // The backend's JSON client. Throws IllegalArgumentException for a base URL that is not an
  // absolute http(s) URL.
  static std::shared_ptr<HttpClient> jsonClient(std::string baseUrl, std::shared_ptr<AuthApi> authApi);
};

}  // namespace corvanta

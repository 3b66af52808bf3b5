/*
 * Tests HttpClient from the outside. A suite-wide TestBackend records every request it gets and
 * answers each one as the latest next() call says. Each test builds clients that share the
 * fixture's TestAuthApi, runs their calls to the end with runBlocking, then checks the recorded
 * requests, the error raised or the log captured from standard error. The tests that need no
 * network swap in small HttpTransport subclasses that answer with a fixed status, record the URL
 * or echo the body. Most backend tests POST to the user route before they GET it.
 */
#include "corvanta/data/core/network/http_client.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/models/error/server_response_exception.h"
#include "corvanta/models/remote/user/user_response.h"
#include "data/core/network/test_auth_api.h"
#include "support/suite_set_up.h"
#include "support/test_backend.h"

namespace corvanta {
namespace {

using namespace std::chrono_literals;
using testing::NextAnswer;
using testing::TestAuthApi;
using testing::TestBackend;

// The route type passed to get, post and put; kPath resolves against the base URL, which gives
// "/user" on the backend.
struct UserRoute {
  static constexpr std::string_view kPath = "user";
};

// The backend accepts this token, and the log tests search for it to prove it never appears.
constexpr const char* kToken = "test-id-token-5f1e";

const char* kUserResponse =
    R"({"post_url":{"fields":{"AWSAccessKeyId":"A","key":"k","policy":"p","signature":"s"},"url":"http://u"},)"
    R"("read_url":"http://r","user":{"email":"e@x.org","enable_notifications":true,"name":"N","profile_picture":"pp"}})";

class HttpClientTest : public ::testing::Test {
 protected:
  // Runs once per suite. setUp_.run keeps a failure instead of throwing, so each SetUp can report
  // it through ASSERT. The backend lives on the heap until TearDownTestSuite deletes it.
  static void SetUpTestSuite() { setUp_.run([] { backend_ = new TestBackend(TestBackend::withToken(kToken)); }); }
  static void TearDownTestSuite() {
    delete backend_;
    backend_ = nullptr;
  }
  // reset() clears the recorded requests and any queued answer, so recorded() starts at index 0 in
  // every test. LANG is set and LC_ALL and LC_MESSAGES are unset because those two override LANG;
  // the client then sends Accept-Language "de", as the header and log tests expect.
  void SetUp() override {
    ASSERT_TRUE(setUp_.ok()) << setUp_.failure();
    backend_->reset();
    setenv("LANG", "de_DE.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
  }

  // Each call makes a fresh client on the shared auth_, so auth_->tokenCalls() counts token
  // requests across every client in one test.
  std::shared_ptr<HttpClient> client(HttpClientOptions options = {}) {
    return std::make_shared<HttpClient>(backend_->baseUrl(), auth_, std::move(options));
  }
  // Blocks until the GET ends; a failure leaves runBlocking as an exception, which errorOf
  // catches.
  static UserResponse getUser(std::shared_ptr<HttpClient> client) { return runBlocking(client->get<UserResponse>(UserRoute{})); }
  // Parses the backend's request record as a JSON array. Each entry has "method", "path", "body",
  // and "headers" as [name, value] pairs.
  static nlohmann::json recorded() { return nlohmann::json::parse(backend_->requests()); }

  // The error a call raised, or null.
  template <class Call>
  static std::exception_ptr errorOf(Call call) {
    // Any exception is caught, not only std::exception, so the tests can check for every error
    // kind with isErrorOf.
    try {
      call();
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }

  static TestBackend* backend_;
  static inline testing::SuiteSetUp setUp_;
  // gtest builds a new fixture for each test, so the token counter starts at zero in every test.
  std::shared_ptr<TestAuthApi> auth_ = TestAuthApi::answering(kToken);
};

TestBackend* HttpClientTest::backend_ = nullptr;

// Folds the [name, value] pairs into a map; a repeated name keeps its last value. operator[] on a
// missing name yields "", so the absence checks use count() instead.
std::map<std::string, std::string> headersOf(const nlohmann::json& request) {
  std::map<std::string, std::string> headers;
  for (const auto& pair : request["headers"]) headers[pair[0].get<std::string>()] = pair[1].get<std::string>();
  return headers;
}

// POST, then PUT, then GET on one client; every recorded request must carry the same fixed header
// set.
TEST_F(HttpClientTest, EveryRequestCarriesTheHeadersAsTheyReachTheServer) {
  auto api = client();
  runBlocking(api->post<UserResponse>(UserRoute{}));
  auto user = User("e@x.org", true, std::nullopt, "Ann", "profile/a.jpg");
  auto updated = runBlocking(api->put<UserResponse>(UserRoute{}, user));
  auto fetched = getUser(api);
  EXPECT_EQ(fetched.user().name(), "Ann");
  EXPECT_EQ(updated.user().name(), "Ann");
  EXPECT_EQ(auth_->tokenCalls(), 3);  // a new token for every request

  auto requests = recorded();
  ASSERT_EQ(requests.size(), 3u);
  // The PUT body is read before the loop because the exact text is checked afterwards.
  const std::string body = requests[1]["body"];
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(requests[i]["method"].get<std::string>());
    auto headers = headersOf(requests[i]);
    EXPECT_EQ(requests[i]["path"], "/user");
    EXPECT_EQ(headers["Content-Type"], "application/json");
    EXPECT_EQ(headers["Authorization"], kToken);  // bare, no scheme word
    EXPECT_EQ(headers["Accept-Language"], "de");
    EXPECT_EQ(headers["Accept"], "application/json");
    EXPECT_EQ(headers["Accept-Charset"], "UTF-8");
    EXPECT_EQ(headers["User-Agent"], "CorvantaSDK HttpClient");
    // Content-Length must equal the byte size of the recorded body, so it is "0" for the
    // empty-bodied POST and GET.
    EXPECT_EQ(headers["Content-Length"], std::to_string(requests[i]["body"].get<std::string>().size()));
  }
  EXPECT_EQ(requests[0]["method"], "POST");
  EXPECT_EQ(requests[0]["body"], "");
  EXPECT_EQ(requests[2]["method"], "GET");
  EXPECT_EQ(headersOf(requests[2])["Content-Length"], "0");
  // The PUT body: indented, and without the absent optional fields.
  EXPECT_EQ(body,
            "{\n    \"email\": \"e@x.org\",\n    \"enable_notifications\": true,\n    \"name\": \"Ann\",\n"
            "    \"profile_picture\": \"profile/a.jpg\"\n}");
}

// A null auth API sends no Authorization header. The backend answers 401 with an ErrorResponse
// body, which the client raises as a ServerResponseException.
TEST_F(HttpClientTest, WithoutAnAuthApiNoAuthorizationIsSentAndTheBackendRefuses) {
  auto api = std::make_shared<HttpClient>(backend_->baseUrl(), nullptr);
  auto error = errorOf([&] { getUser(api); });
  ASSERT_TRUE(isErrorOf<ServerResponseException>(error)) << errorText(error);
  try {
    std::rethrow_exception(error);
  } catch (const ServerResponseException& e) {
    EXPECT_EQ(e.httpCode(), 401);
    EXPECT_EQ(e.errorResponse(), ErrorResponse(401, "Missing or invalid ID token"));
  }
  EXPECT_EQ(headersOf(recorded()[0]).count("Authorization"), 0u);
}

// Each case queues one answer and expects one of three outcomes: a ServerResponseException when
// serverStatus is nonzero, another error whose message starts with otherMessage, or success when
// both are empty.
TEST_F(HttpClientTest, StatusCheckAndBodyReadFollowTheFailureTable) {
  struct Case {
    const char* name;
    NextAnswer answer;
    // Expected outcome: a ServerResponseException with this status and body, or an error of
    // another kind with this message start, or none.
    int serverStatus = 0;
    std::optional<ErrorResponse> errorResponse{};
    std::string otherMessage{};
  };
  const std::string userResponse = kUserResponse;
  // For example, "no code reads as -1" sends status 500 with only a message, so the expected
  // ErrorResponse is (-1, "boom"). "error body without message" has a code but no message and
  // fails to decode instead.
  std::vector<Case> cases = {
      {"200 passes", {.mode = "status", .status = 200, .body = userResponse}},
      {"299 passes", {.mode = "status", .status = 299, .body = userResponse}},
      {"JSON with parameters", {.mode = "status", .status = 200, .body = userResponse, .contentType = "application/json; charset=utf-8"}},
      {"a +json type", {.mode = "status", .status = 200, .body = userResponse, .contentType = "application/vnd.user+json"}},
      {"extra keys at every level", {.mode = "extraKeys"}},
      {"300 fails", {.mode = "status", .status = 300}, 300, ErrorResponse(300, "Answer of status 300")},
      {"404 with an ErrorResponse", {.mode = "status", .status = 404, .body = R"({"code": 7, "message": "gone"})"}, 404,
       ErrorResponse(7, "gone")},
      {"no code reads as -1", {.mode = "status", .status = 500, .body = R"({"message": "boom"})"}, 500,
       ErrorResponse(-1, "boom")},
      {"error body without message", {.mode = "status", .status = 500, .body = R"({"code": 3})"}, 0, {}, "Illegal input"},
      {"error body empty", {.mode = "status", .status = 500, .body = "", .contentType = "application/json"}, 0, {}, "Illegal input"},
      {"error body malformed", {.mode = "status", .status = 502, .body = "{\"message\": "}, 0, {}, "Illegal input"},
      {"HTML error body", {.mode = "html", .status = 500}, 0, {}, "No transformation found: text/html"},
      {"error without Content-Type", {.mode = "status", .status = 503, .body = "down", .contentType = ""}, 0, {},
       "No transformation found: no Content-Type"},
      {"2xx not a UserResponse", {.mode = "notUserResponse"}, 0, {}, "Illegal input"},
      {"2xx not UTF-8", {.mode = "status", .status = 200, .body = "{\"read_url\": \"\xff\xfe\"}"}, 0, {}, "Illegal input"},
      {"2xx plain text", {.mode = "status", .status = 200, .body = userResponse, .contentType = "text/plain"}, 0, {},
       "No transformation found: text/plain"},
      {"2xx without Content-Type", {.mode = "status", .status = 200, .body = userResponse, .contentType = ""}, 0, {},
       "No transformation found: no Content-Type"},
  };
  // One client serves every case. next() sets only the following answer, so each GET gets its own
  // case's reply.
  auto api = client();
  runBlocking(api->post<UserResponse>(UserRoute{}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backend_->next(c.answer);
    std::optional<UserResponse> answer;
    auto error = errorOf([&] { answer = getUser(api); });
    // The success branch: cases without an explicit body come from the backend's "extraKeys" mode,
    // whose email differs from kUserResponse.
    if (c.serverStatus == 0 && c.otherMessage.empty()) {
      ASSERT_FALSE(error) << errorText(error);
      if (c.answer.mode == "extraKeys") {
        EXPECT_EQ(answer->user().email(), "user@example.com");
        EXPECT_EQ(answer->user().userType(), std::nullopt);  // "gold" names no entry
      } else {
        EXPECT_EQ(answer->user().email(), "e@x.org");
      }
      continue;
    }
    ASSERT_TRUE(error);
    // None of these failures may belong to the IOException family. That family is kept for
    // timeouts and transport failures, which are tested further down.
    EXPECT_FALSE(isErrorOf<IOException>(error)) << errorText(error);
    if (c.serverStatus != 0) {
      try {
        std::rethrow_exception(error);
      } catch (const ServerResponseException& e) {
        EXPECT_EQ(e.httpCode(), c.serverStatus);
        EXPECT_EQ(e.errorResponse(), *c.errorResponse);
      } catch (...) {
        ADD_FAILURE() << errorText(error);
      }
    } else {
      // message() is optional, so value_or("") lets the prefix check fail instead of dereferencing
      // nothing.
      const Throwable* thrown = asThrowable(error);
      ASSERT_NE(thrown, nullptr);
      EXPECT_TRUE(thrown->message().value_or("").starts_with(c.otherMessage)) << errorText(error);
      // Decode failures are a JsonConvertException whose cause is a SerializationException; a
      // missing or unsupported Content-Type is a NoTransformationFoundException.
      if (c.otherMessage == "Illegal input") {
        EXPECT_TRUE(isErrorOf<json::JsonConvertException>(error));
        EXPECT_TRUE(isErrorOf<json::SerializationException>(thrown->cause())) << errorText(thrown->cause());
      } else {
        EXPECT_TRUE(isErrorOf<NoTransformationFoundException>(error));
      }
    }
  }
}

TEST_F(HttpClientTest, StatusCheckPassesExactly200To299) {
  // 1xx statuses never reach a caller over HTTP/1.1 (they are interim answers), so the check's
  // lower edge is shown with a transport that answers them.
  struct FixedTransport final : HttpTransport {
    // Changed on each pass of the loop below, before the next GET.
    long status = 0;
    Task<TransportResponse> send(TransportRequest) override {
      co_return TransportResponse{status, {{"Content-Type", "application/json"}}, kUserResponse};
    }
  };
  auto transport = std::make_shared<FixedTransport>();
  HttpClient api("http://127.0.0.1:1", auth_, HttpClientOptions{.transport = transport});
  // These values probe both edges of the check. For example, 199 and 300 must fail while 200 and
  // 299 pass, and 0 sits below every HTTP status.
  for (long status : {0L, 100L, 199L, 200L, 250L, 299L, 300L, 399L, 404L, 599L}) {
    SCOPED_TRACE(status);
    transport->status = status;
    auto error = errorOf([&] { runBlocking(api.get<UserResponse>(UserRoute{})); });
    const bool passes = status >= 200 && status <= 299;
    EXPECT_EQ(!error, passes);
    // The body is a UserResponse, not an ErrorResponse: a failing status raises the decode error.
    if (!passes) {
      EXPECT_TRUE(isErrorOf<json::JsonConvertException>(error)) << errorText(error);
    }
  }
}

// A GET follows every redirect status listed and counts each send. A PUT that meets a redirect
// gets it back as an error.
TEST_F(HttpClientTest, RedirectsAreFollowedForGetOnlyUpTo20Sends) {
  auto api = client();
  runBlocking(api->post<UserResponse>(UserRoute{}));
  for (int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    backend_->next({.mode = "redirect", .status = status});
    EXPECT_EQ(getUser(api).user().email(), "user@example.com");
  }

  // 19 hops plus the first request make 20 sends, which is allowed. 20 hops need 21 sends and
  // exceed the limit, and 21 hops do too.
  backend_->next({.mode = "redirect", .hops = 19});
  EXPECT_EQ(getUser(api).user().email(), "user@example.com");  // 20 sends
  for (int hops : {20, 21}) {
    backend_->next({.mode = "redirect", .hops = hops});
    auto error = errorOf([&] { getUser(api); });
    EXPECT_TRUE(isErrorOf<SendCountExceedException>(error)) << errorText(error);
    EXPECT_EQ(asThrowable(error)->message(), "Max send count 20 exceeded");
  }

  // Clears the recorded requests, so back() below is the PUT itself; the POST is made again on the
  // cleared backend.
  backend_->reset();
  runBlocking(api->post<UserResponse>(UserRoute{}));
  backend_->next({.mode = "redirect", .status = 302});
  // The PUT meets a 302 that is not followed, so the 302 reaches the caller as a
  // ServerResponseException.
  auto error = errorOf([&] { runBlocking(api->put<UserResponse>(UserRoute{}, User("a@b.c", false, std::nullopt, "A", ""))); });
  ASSERT_TRUE(isErrorOf<ServerResponseException>(error)) << errorText(error);
  try {
    std::rethrow_exception(error);
  } catch (const ServerResponseException& e) {
    EXPECT_EQ(e.httpCode(), 302);
  }
  auto requests = recorded();
  EXPECT_EQ(requests.back()["method"], "PUT");  // not sent again
}

TEST_F(HttpClientTest, TheTokenStaysWithTheBackendsHost) {
  // A redirect to another host (here the same server under another name) drops "Authorization".
  auto api = client();
  runBlocking(api->post<UserResponse>(UserRoute{}));
  std::string otherHost = backend_->baseUrl();
  otherHost.replace(otherHost.find("127.0.0.1"), 9, "localhost");
  backend_->next({.mode = "redirect", .location = otherHost + "/user"});
  auto error = errorOf([&] { getUser(api); });
  // The redirected GET goes out without a token, so the backend refuses it.
  ASSERT_TRUE(isErrorOf<ServerResponseException>(error)) << errorText(error);
  auto requests = recorded();
  // The POST, the first GET with the token, and the redirected GET without it.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(headersOf(requests[1])["Authorization"], kToken);
  EXPECT_EQ(headersOf(requests[2]).count("Authorization"), 0u);
}

TEST_F(HttpClientTest, TimeOutAndTransportFailuresAreOfTheInputOutputFamily) {
  // A 300 ms limit against a 2000 ms delay makes the first GET time out.
  auto api = client({.requestTimeout = 300ms});
  runBlocking(api->post<UserResponse>(UserRoute{}));

  backend_->next({.mode = "delay", .delayMs = 2000});
  auto timeout = errorOf([&] { getUser(api); });
  EXPECT_TRUE(isErrorOf<HttpRequestTimeoutException>(timeout)) << errorText(timeout);
  // The message names the URL and the limit in milliseconds.
  EXPECT_EQ(asThrowable(timeout)->message(),
            "Request timeout has expired [url=" + backend_->baseUrl() + "/user, request_timeout=300 ms]");

  // In "drop" mode the backend closes the connection without an answer. The error wraps a
  // TransportException as its cause.
  backend_->next({.mode = "drop"});
  auto dropped = errorOf([&] { getUser(api); });
  EXPECT_TRUE(isErrorOf<HttpRequestException>(dropped)) << errorText(dropped);
  EXPECT_TRUE(asThrowable(dropped)->message()->starts_with("Exception in http request: ")) << errorText(dropped);
  EXPECT_TRUE(isErrorOf<TransportException>(asThrowable(dropped)->cause()));

  // A free port has no listener, so the connection is refused.
  HttpClient nowhere("http://127.0.0.1:" + std::to_string(testing::freePort()), auth_);
  auto refused = errorOf([&] { runBlocking(nowhere.get<UserResponse>(UserRoute{})); });
  EXPECT_TRUE(isErrorOf<HttpRequestException>(refused)) << errorText(refused);

  for (const auto& error : {timeout, dropped, refused}) EXPECT_TRUE(isErrorOf<IOException>(error));
  // The client keeps serving after failures.
  EXPECT_EQ(getUser(api).user().email(), "user@example.com");
}

// The token is fetched before anything is sent or logged, so a failing token source must leave no
// request and no output.
TEST_F(HttpClientTest, AFailedTokenFetchSendsAndLogsNothing) {
  auto cause = makeError<IllegalStateException>(std::optional<std::string>("nobody is signed in"));
  HttpClient api(backend_->baseUrl(), TestAuthApi::failing(cause));
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  auto error = errorOf([&] { runBlocking(api.get<UserResponse>(UserRoute{})); });
  const std::string log = ::testing::internal::GetCapturedStderr();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(asThrowable(error), asThrowable(cause));  // the very same error object
  EXPECT_EQ(log, "");
  EXPECT_EQ(out, "");
  // The backend recorded nothing, so no request left the client.
  EXPECT_EQ(recorded().size(), 0u);
}

// Captures one successful POST and one GET answered with 404, then looks for each expected
// fragment in the log.
TEST_F(HttpClientTest, LogsRequestAndAnswerWithTheTokenRedacted) {
  auto api = client();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  runBlocking(api->post<UserResponse>(UserRoute{}));
  backend_->next({.mode = "status", .status = 404, .body = R"({"code":404,"message":"nope"})"});
  errorOf([&] { getUser(api); });
  const std::string log = ::testing::internal::GetCapturedStderr();
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string url = backend_->baseUrl() + "/user";
  EXPECT_EQ(out, "") << "the log belongs on standard error, not the host's standard output";
  // The token appears nowhere; the Authorization header is logged as "***".
  EXPECT_EQ(log.find(kToken), std::string::npos) << log;
  // Each fragment is looked for on its own anywhere in the log, so their order is not checked.
  for (const std::string& part : std::vector<std::string>{
           "HttpClient: REQUEST: " + url + "\nMETHOD: POST\nCOMMON HEADERS\n-> Authorization: ***\n",
           "-> Accept-Language: de\n", "CONTENT HEADERS\n-> Content-Length: 0\n-> Content-Type: application/json\n",
           "BODY Content-Type: application/json\nBODY START\n\nBODY END\n",
           "HttpClient: RESPONSE: 200\nMETHOD: POST\nFROM: " + url + "\nCOMMON HEADERS\n",
           "HttpClient: REQUEST: " + url + "\nMETHOD: GET\n",
           "BODY START\n{\"code\":404,\"message\":\"nope\"}\nBODY END\n",
           "HttpClient: RESPONSE " + url + " failed with exception: ",
       }) {
    EXPECT_NE(log.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << log;
  }
}

TEST(HttpClientUrlTest, ARequestsPathResolvesAgainstTheBaseUrl) {
  struct RecordingTransport final : HttpTransport {
    std::string url;
    Task<TransportResponse> send(TransportRequest request) override {
      // Keeps the last URL sent, which is checked after every case.
      url = request.url;
      co_return TransportResponse{200, {{"Content-Type", "application/json"}}, "{}"};
    }
  };
  struct Case {
    const char* base;
    const char* path;
    const char* url;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080", "user", "http://127.0.0.1:8080/user"},
      {"http://127.0.0.1:8080/", "user", "http://127.0.0.1:8080/user"},
      {"https://api.example.com/v1/", "user", "https://api.example.com/v1/user"},
      {"https://api.example.com/v1", "user", "https://api.example.com/user"},
      {"http://h.example:81/a/b?q=1#top", "user/me", "http://h.example:81/a/user/me"},
      {"https://api.example.com/v1/x/", "../user", "https://api.example.com/v1/user"},
      {"https://api.example.com/v1/", "/user", "https://api.example.com/user"},
      {"https://api.example.com/v1/", "user?id=1", "https://api.example.com/v1/user?id=1"},
      {"https://api.example.com/v1/", "./user", "https://api.example.com/v1/user"},
      {"https://api.example.com/v1/", "http://other.example/user", "http://other.example/user"},
  };
  auto transport = std::make_shared<RecordingTransport>();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.path);
    // A null auth API is enough here, since the stub transport checks no token.
    HttpClient api(c.base, nullptr, HttpClientOptions{.transport = transport});
    ::testing::internal::CaptureStderr();
    // execute takes a method, a path and an optional body. Its answer carries the URL it was sent
    // to, which must match the URL the transport saw.
    auto answer = runBlocking(api.execute("GET", c.path, std::nullopt));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(transport->url, c.url);
    EXPECT_EQ(answer.url, c.url);
  }
}

// A body to send and the text its logged copies must show.
struct MaskingCase {
  const char* name;
  std::string body;
  std::string logged;
};

// Each body goes out as a PUT body and comes back as the answer: both logged copies must read as
// `logged`, and no secret that `logged` leaves out may appear anywhere in the log.
void expectLoggedBodies(const std::vector<MaskingCase>& cases) {
  // Answers with the request's own body, so each body is logged twice: once as the request and
  // once as the answer.
  struct EchoTransport final : HttpTransport {
    Task<TransportResponse> send(TransportRequest request) override {
      co_return TransportResponse{200, {{"Content-Type", "application/json"}}, std::move(request.body)};
    }
  };
  // The stub transport never opens a connection, so the address is never contacted.
  HttpClient api("http://127.0.0.1:1/", nullptr, HttpClientOptions{.transport = std::make_shared<EchoTransport>()});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    runBlocking(api.execute("PUT", "user", c.body));
    const std::string log = ::testing::internal::GetCapturedStderr();
    // A body is logged between "BODY START" and "BODY END" lines, which keeps a case from matching
    // a stray substring.
    const std::string section = "BODY START\n" + c.logged + "\nBODY END\n";
    const auto first = log.find(section);
    if (first == std::string::npos) {
      ADD_FAILURE() << log;
      continue;
    }
    // Searching again from just past the first match finds the answer's copy.
    EXPECT_NE(log.find(section, first + 1), std::string::npos) << "the answer's copy:\n" << log;
    // A marker is checked only when it is in the sent body but absent from the expected text. For
    // example, the unquoted case's body holds "abc" in "abc.def", and the expected text drops it,
    // so "abc" must appear nowhere in the log.
    for (const char* secret : {"eyJleHAi0", "c2lnbmVk", "bmVk", "12345", "s3cr3t", "abc", "still"}) {
      if (c.body.find(secret) != std::string::npos && c.logged.find(secret) == std::string::npos) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in:\n" << log;
      }
    }
  }
}

TEST(HttpClientLogTest, TheUploadFormsCredentialIsMaskedInEveryLoggedBody) {
  // The form's "policy" and "signature" values show as "***", whatever their type, and nothing
  // else changes.
  const std::vector<MaskingCase> cases = {
      {"nested under fields, as the backend sends it",
       R"({"post_url":{"fields":{"AWSAccessKeyId":"AK","key":"k/1","policy":"eyJleHAi0","signature":"c2lnbmVk"},"url":"u"}})",
       R"({"post_url":{"fields":{"AWSAccessKeyId":"AK","key":"k/1","policy":"***","signature":"***"},"url":"u"}})"},
      {"indented",
       "{\n    \"fields\": {\n        \"policy\" : \"eyJleHAi0\",\n        \"signature\":\n \"c2ln\\\"bmVk\"\n    }\n}",
       "{\n    \"fields\": {\n        \"policy\" : \"***\",\n        \"signature\":\n \"***\"\n    }\n}"},
      {"absent", R"({"user":{"name":"policy","email":"signature@x.org"},"policy_id":"p1"})",
       R"({"user":{"name":"policy","email":"signature@x.org"},"policy_id":"p1"})"},
      {"a number and null", R"({"policy":12345,"signature":null,"n":1})", R"({"policy":"***","signature":"***","n":1})"},
      {"an object and an array", R"({"policy":{"a":["s3cr3t",{"b":"}"}]},"signature":["x","y]"],"n":1})",
       R"({"policy":"***","signature":"***","n":1})"},
      {"unquoted, as lenient reading accepts", "{policy: s3cr3t-1, signature : abc.def }",
       "{policy: \"***\", signature : \"***\" }"},
      {"an escaped key", R"({"\u0070olicy":"s3cr3t","sig\u006Eature":"abc"})",
       R"({"\u0070olicy":"***","sig\u006Eature":"***"})"},
      {"cut off after the key", R"({"fields":{"policy":"s3cr3t)", R"({"fields":{"policy":"***")"},
      {"the names inside strings and longer tokens",
       R"({"note":"policy: x, \"signature\": y","policyx":1,"xsignature":2,"a":"signature","b":[policy1, apolicy]})",
       R"({"note":"policy: x, \"signature\": y","policyx":1,"xsignature":2,"a":"signature","b":[policy1, apolicy]})"},
      {"the names inside strings, no escape anywhere",
       R"({"note":"policy: x","t":"a signature: b","policyx":1,"xsignature":2,"a":"signature","b":[policy1, apolicy]})",
       R"({"note":"policy: x","t":"a signature: b","policyx":1,"xsignature":2,"a":"signature","b":[policy1, apolicy]})"},
      {"a masked unquoted value holding a quote, then a key", R"({policy: ab"c, "signature": "abc", "n": "policy"})",
       R"({policy: "***", "signature": "***", "n": "policy"})"},
      {"a key right after a string and after a masked value", R"(["x"policy:s3cr3t,"signature":"abc"signature:[1]])",
       R"(["x"policy:"***","signature":"***"signature:"***"])"},
  };
  expectLoggedBodies(cases);
}

// Matching ignores letter case. A single-quoted value becomes a double-quoted "***". In form
// bodies, everything from "=" up to the next "&" or the end becomes a bare ***, even an empty
// value. Names such as policy_id or xsignature are left alone.
TEST(HttpClientLogTest, TheCredentialKeysAreMatchedInAnyLetterCaseQuotingAndInFormBodies) {
  const std::vector<MaskingCase> cases = {
      {"any letter case, quoted", R"({"fields":{"Policy":"eyJleHAi0","SIGNATURE":"c2lnbmVk","Key":"k"}})",
       R"({"fields":{"Policy":"***","SIGNATURE":"***","Key":"k"}})"},
      {"any letter case, bare", "{POLICY: s3cr3t, sigNATure : abc}", "{POLICY: \"***\", sigNATure : \"***\"}"},
      {"any letter case, escaped", R"({"\u0050OLICY":"s3cr3t","Signature":"abc"})",
       R"({"\u0050OLICY":"***","Signature":"***"})"},
      {"single-quoted keys and values", "{'policy': 's3cr3t, still', 'Signature':'abc'}",
       "{'policy': \"***\", 'Signature':\"***\"}"},
      {"single-quoted, an escape elsewhere", R"({'policy': 's3cr3t', "n": "a\"b", 'SIGNATURE': abc})",
       R"({'policy': "***", "n": "a\"b", 'SIGNATURE': "***"})"},
      {"form-encoded", "key=k%2F1&policy=eyJleHAi0&signature=c2lnbmVk&AWSAccessKeyId=AK",
       "key=k%2F1&policy=***&signature=***&AWSAccessKeyId=AK"},
      {"form-encoded, any case, first and last", "Policy=s3cr3t&x=1&SIGNATURE=abc", "Policy=***&x=1&SIGNATURE=***"},
      {"form-encoded, an empty value", "policy=&signature=abc", "policy=***&signature=***"},
      {"form-encoded, a backslash elsewhere", "policy=s3cr3t&note=a\\b&Signature=abc",
       "policy=***&note=a\\b&Signature=***"},
      {"neither a key nor a whole name",
       "policy_id=p1&xsignature=2&a=policy&b=Signature&'policyx': 1&note='the policy'",
       "policy_id=p1&xsignature=2&a=policy&b=Signature&'policyx': 1&note='the policy'"},
  };
  expectLoggedBodies(cases);
}

// Each rejected base URL raises IllegalArgumentException with the text quoted in the message. An
// accepted one is kept exactly as given, trailing slash included.
TEST(HttpClientBaseUrlTest, OnlyAnAbsoluteHttpUrlMakesAClient) {
  for (const char* bad : {"", "user", "/user", "127.0.0.1:8080", "ftp://example.com", "http://", "file:///etc", "http//x"}) {
    SCOPED_TRACE(bad);
    try {
      HttpClientProvider::jsonClient(bad, nullptr);
      ADD_FAILURE() << "accepted";
    } catch (const IllegalArgumentException& e) {
      EXPECT_EQ(e.message(), "The backend base URL \"" + std::string(bad) + "\" is not an absolute http or https URL");
    }
  }
  for (const char* good : {"http://127.0.0.1:8080", "https://api.example.com", "https://api.example.com/v1/"}) {
    SCOPED_TRACE(good);
    EXPECT_EQ(HttpClientProvider::jsonClient(good, nullptr)->baseUrl(), good);
  }
}

}  // namespace
}  // namespace corvanta

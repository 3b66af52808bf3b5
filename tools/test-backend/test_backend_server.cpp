#include "test_backend_server.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace corvanta::backend {

namespace {

constexpr std::size_t kRecordedRequests = 100;
constexpr std::size_t kMaxRequestBody = 1u << 20;
// Marks an answer that must go out without "Content-Type" (the server adds one to any body).
constexpr const char* kNoContentType = "X-Test-Backend-No-Content-Type";

void answerError(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(nlohmann::json{{"code", status}, {"message", message}}.dump(), "application/json");
}

int intParam(const httplib::Request& req, const char* name, int fallback) {
  if (!req.has_param(name)) return fallback;
  try {
    return std::stoi(req.get_param_value(name));
  } catch (const std::exception&) {
    return fallback;
  }
}

bool isUserRecord(const nlohmann::json& user) {
  return user.is_object() && user.contains("email") && user["email"].is_string() &&
         user.contains("enable_notifications") && user["enable_notifications"].is_boolean() &&
         user.contains("name") && user["name"].is_string() && user.contains("profile_picture") &&
         user["profile_picture"].is_string();
}

// Adds an undeclared key of every JSON kind to an object.
void addExtraKeys(nlohmann::json& object) {
  object["extra_text"] = "x";
  object["extra_number"] = 1.5;
  object["extra_object"] = {{"nested", {1, 2, 3}}};
  object["extra_null"] = nullptr;
}

// Modes that act on the connection instead of answering.
bool isConnectionFault(const std::string& mode) {
  return mode == "closeAfterRead" || mode == "hang" || mode == "final1xx" || mode == "closeReused";
}

int portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// Calls `visit(fd, localPort, peerPort)` for each connected socket of this process until it
// answers true: the HTTP library keeps no list of its connections, so they are found here.
template <class Visit>
void forEachConnection(Visit visit) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    if (fd <= 2 || fd == dirfd(dir)) continue;
    sockaddr_storage local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
      continue;  // not a socket, or not connected (a listening socket)
    }
    if (visit(fd, portOf(local), portOf(peer))) break;
  }
  closedir(dir);
}

// The descriptor of the connection that carried `req`, found by its two ports.
int connectionOf(const httplib::Request& req) {
  int found = -1;
  forEachConnection([&](int fd, int localPort, int peerPort) {
    if (localPort == req.local_port && peerPort == req.remote_port) found = fd;
    return found >= 0;
  });
  return found;
}

}  // namespace

TestBackendServer::TestBackendServer(BackendSettings settings)
    : settings_(std::move(settings)), port_(settings_.port) {
  const std::size_t threads = settings_.threads;
  server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server_.set_payload_max_length(kMaxRequestBody);
  server_.set_tcp_nodelay(true);  // head and body go out in separate writes
  server_.set_keep_alive_max_count(100000);
  server_.set_keep_alive_timeout(30);

  server_.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.has_header(kNoContentType)) {
      res.headers.erase(kNoContentType);
      res.headers.erase("Content-Type");
    }
  });

  server_.Get("/health", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });

  auto user = [this](const httplib::Request& req, httplib::Response& res) { handleUser(req, res); };
  server_.Get("/user", user);
  server_.Post("/user", user);
  server_.Put("/user", user);

  // /hop/<n>: a chain of redirects that ends at /user.
  auto hop = [](const httplib::Request& req, httplib::Response& res) {
    const int n = std::stoi(req.matches[1].str());
    res.status = 302;
    res.set_header("Location", n == 0 ? std::string("/user") : "/hop/" + std::to_string(n - 1));
  };
  server_.Get(R"(/hop/(\d{1,4}))", hop);
  server_.Put(R"(/hop/(\d{1,4}))", hop);

  server_.Post("/control/next", [this](const httplib::Request& req, httplib::Response& res) {
    AnswerMode mode;
    mode.mode = req.has_param("mode") ? req.get_param_value("mode") : "normal";
    static const char* known[] = {"normal",   "status", "html",  "notUserResponse", "extraKeys", "redirect",
                                  "delay",    "drop",   "closeAfterRead", "hang", "final1xx", "closeReused"};
    if (std::find(std::begin(known), std::end(known), mode.mode) == std::end(known)) {
      answerError(res, 400, "Unknown mode " + mode.mode);
      return;
    }
    mode.status = intParam(req, "status", 0);
    mode.body = req.body;
    mode.hasContentType = req.has_param("contentType");
    mode.contentType = req.get_param_value("contentType");
    mode.hops = std::max(1, intParam(req, "hops", 1));
    mode.location = req.get_param_value("location");
    mode.delayMs = std::max(0, intParam(req, "delayMs", 0));
    const int count = intParam(req, "count", 1);
    std::lock_guard lock(mutex_);
    modes_.push_back({mode, count});
    res.set_content("{}", "application/json");
  });
  // Holds each caller until `waiters` callers have arrived since the last reset (at most 30 s),
  // then answers "all" (or "timeout"): tests use it to hold many requests at once.
  server_.Get("/control/gate", [this](const httplib::Request& req, httplib::Response& res) {
    const int waiters = intParam(req, "waiters", 1);
    std::unique_lock lock(mutex_);
    ++gateArrivals_;
    gateOpened_.notify_all();
    const bool all = gateOpened_.wait_for(lock, std::chrono::seconds(30), [&] { return gateArrivals_ >= waiters; });
    res.set_content(all ? "all" : "timeout", "text/plain");
  });
  server_.Post("/control/release", [this](const httplib::Request&, httplib::Response& res) {
    releaseHeld();
    res.set_content("{}", "application/json");
  });
  server_.Post("/control/reset", [this](const httplib::Request&, httplib::Response& res) {
    releaseHeld();
    std::lock_guard lock(mutex_);
    gateArrivals_ = 0;
    modes_.clear();
    answeredOnce_.clear();
    users_.clear();
    requests_.clear();
    res.set_content("{}", "application/json");
  });
  server_.Get("/control/requests", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    res.set_content(nlohmann::json(requests_).dump(), "application/json");
  });
  server_.Get("/control/stats", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    res.set_content(nlohmann::json{{"inFlight", inFlight_}, {"handled", handled_}}.dump(), "application/json");
  });

  // A fast stand-in for Firebase Authentication's token endpoints (fixed-token mode only), in the
  // shapes of Identity Toolkit and Secure Token, so that a benchmark can aim the library's sign-in
  // here and measure the client rather than the emulator. Every sign-in answers the fixed token,
  // which "user" accepts; any e-mail and password are taken.
  if (settings_.emulatorAddress.empty()) {
    const std::string uid = "fixed-user";
    auto session = [this, uid](const httplib::Request& req, httplib::Response& res) {
      const auto body = nlohmann::json::parse(req.body, nullptr, false);
      const std::string email = body.is_object() ? body.value("email", settings_.fixedEmail) : settings_.fixedEmail;
      res.set_content(nlohmann::json{{"kind", "identitytoolkit#VerifyPasswordResponse"},
                                     {"localId", uid},
                                     {"email", email},
                                     {"idToken", settings_.fixedToken},
                                     {"refreshToken", "refresh-" + uid},
                                     {"expiresIn", "3600"},
                                     {"registered", true}}
                          .dump(),
                      "application/json");
    };
    server_.Post("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword", session);
    server_.Post("/identitytoolkit.googleapis.com/v1/accounts:signUp", session);
    server_.Post("/identitytoolkit.googleapis.com/v1/accounts:lookup",
                 [this, uid](const httplib::Request&, httplib::Response& res) {
                   res.set_content(nlohmann::json{{"kind", "identitytoolkit#GetAccountInfoResponse"},
                                                  {"users", {{{"localId", uid},
                                                              {"email", settings_.fixedEmail},
                                                              {"emailVerified", true},
                                                              {"passwordHash", "UkVEQUNURUQ="},
                                                              {"providerUserInfo", nlohmann::json::array()}}}}}
                                       .dump(),
                                   "application/json");
                 });
    server_.Post("/identitytoolkit.googleapis.com/v1/accounts:sendOobCode",
                 [this](const httplib::Request&, httplib::Response& res) {
                   res.set_content(nlohmann::json{{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"},
                                                  {"email", settings_.fixedEmail}}
                                       .dump(),
                                   "application/json");
                 });
    server_.Post("/securetoken.googleapis.com/v1/token", [this, uid](const httplib::Request&, httplib::Response& res) {
      res.set_content(nlohmann::json{{"id_token", settings_.fixedToken},
                                     {"refresh_token", "refresh-" + uid},
                                     {"expires_in", "3600"},
                                     {"token_type", "Bearer"},
                                     {"user_id", uid}}
                          .dump(),
                      "application/json");
    });
  }
  // Any other POST: 404, unless a connection fault is queued (a stand-in for other services).
  // Registered last: the server takes the first route that matches.
  server_.Post(R"(/(?!control/).*)", [this](const httplib::Request& req, httplib::Response& res) {
    if (applyConnectionFault(req) == Fault::Applied) {
      answerError(res, 503, "Released");
    } else {
      answerError(res, 404, "No such resource " + req.path);
    }
  });
}

bool TestBackendServer::run() {
  // The server's own listen queue is tiny; hundreds of clients connecting at once would see their
  // connection attempts dropped and retried seconds later. Listening again widens the queue.
  int listening = -1;
  server_.set_socket_options([&listening](socket_t sock) {
    httplib::default_socket_options(sock);
    listening = sock;
  });
  if (settings_.port == 0) {
    // A port of the system's choice: a test that picked a free one first could lose it to
    // another process before binding.
    const int port = server_.bind_to_any_port(settings_.host);
    if (port <= 0) return false;
    port_.store(port);
  } else if (!server_.bind_to_port(settings_.host, settings_.port)) {
    return false;
  }
  if (listening >= 0) ::listen(listening, SOMAXCONN);
  std::fprintf(stderr, "corvanta-test-backend listening on %s\n", selfUrl().c_str());
  return server_.listen_after_bind();
}

void TestBackendServer::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  releaseHeld();
  server_.stop();
  closeIdleConnections();
}

void TestBackendServer::closeIdleConnections() const {
  // A connection waiting in keep-alive is served again when the client sends on it, stop or not.
  // Every connected socket on our port is one of them: shutting its reading side wakes the wait
  // with end of input, the worker closes it, and an answer being written still goes out.
  forEachConnection([this](int fd, int localPort, int) {
    if (localPort == port_.load()) ::shutdown(fd, SHUT_RD);
    return false;
  });
}

std::string TestBackendServer::selfUrl() const {
  return "http://" + settings_.host + ":" + std::to_string(port_.load());
}

AnswerMode TestBackendServer::takeMode() {
  std::lock_guard lock(mutex_);
  if (modes_.empty()) return {};
  AnswerMode mode = modes_.front().mode;
  // A negative count keeps the mode until the next reset.
  if (modes_.front().remaining > 0 && --modes_.front().remaining == 0) modes_.pop_front();
  return mode;
}

void TestBackendServer::record(const httplib::Request& req) {
  nlohmann::json headers = nlohmann::json::array();
  for (const auto& [name, value] : req.headers) {
    if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT") {
      headers.push_back({name, value});
    }
  }
  std::lock_guard lock(mutex_);
  requests_.push_back({{"method", req.method}, {"path", req.path}, {"headers", headers}, {"body", req.body}});
  if (requests_.size() > kRecordedRequests) requests_.pop_front();
}

bool TestBackendServer::authenticate(const httplib::Request& req, Identity& identity) {
  std::string token = req.get_header_value("Authorization");
  if (token.rfind("Bearer ", 0) == 0) token.erase(0, 7);
  if (token.empty()) return false;
  if (settings_.emulatorAddress.empty()) {
    if (token != settings_.fixedToken) return false;
    identity = {"fixed-user", settings_.fixedEmail};
    return true;
  }
  httplib::Client emulator("http://" + settings_.emulatorAddress);
  emulator.set_connection_timeout(5);
  emulator.set_read_timeout(10);
  auto answer = emulator.Post("/identitytoolkit.googleapis.com/v1/accounts:lookup?key=test-backend",
                              nlohmann::json{{"idToken", token}}.dump(), "application/json");
  if (!answer || answer->status != 200) return false;
  auto body = nlohmann::json::parse(answer->body, nullptr, false);
  if (body.is_discarded() || !body.contains("users") || !body["users"].is_array() || body["users"].empty()) return false;
  const auto& found = body["users"][0];
  identity.uid = found.value("localId", "");
  identity.email = found.value("email", "");
  return !identity.uid.empty();
}

nlohmann::json TestBackendServer::userResponse(const nlohmann::json& user, const std::string& uid) const {
  return {{"post_url",
           {{"fields",
             {{"AWSAccessKeyId", "TESTBACKENDKEY"},
              {"key", "profile/" + uid + ".jpg"},
              {"policy", "dGVzdC1wb2xpY3k="},
              {"signature", "dGVzdC1zaWduYXR1cmU="}}},
            {"url", selfUrl() + "/upload"}}},
          {"read_url", selfUrl() + "/picture/" + uid},
          {"user", user}};
}

void TestBackendServer::releaseHeld() {
  std::lock_guard lock(mutex_);
  ++holdGeneration_;
  heldReleased_.notify_all();
}

TestBackendServer::Fault TestBackendServer::applyConnectionFault(const httplib::Request& req) {
  AnswerMode mode;
  {
    std::lock_guard lock(mutex_);
    if (modes_.empty() || !isConnectionFault(modes_.front().mode.mode)) return Fault::None;
  }
  mode = takeMode();
  if (!isConnectionFault(mode.mode)) return Fault::None;  // another caller took it meanwhile
  if (mode.mode == "closeReused") {
    // A keep-alive time-out that races the client's next request: the connection's first request
    // is answered, the next one that arrives on it finds it closed. Its client port names it.
    std::lock_guard lock(mutex_);
    if (answeredOnce_.insert(req.remote_port).second) return Fault::Spared;
    answeredOnce_.erase(req.remote_port);
  }
  if (req.path != "/user") record(req);
  const int fd = connectionOf(req);
  if (mode.mode == "hang") {
    // Never answers while held; the connection stays open. A release lets it go with a 503
    // that the caller has long given up on.
    std::unique_lock lock(mutex_);
    const std::size_t generation = holdGeneration_;
    heldReleased_.wait_for(lock, std::chrono::minutes(10),
                           [&] { return stopping_ || holdGeneration_ != generation; });
  } else if (mode.mode == "final1xx" && fd >= 0) {
    // A 1xx status as the last answer on the connection, with headers and a body, then the end.
    const int status = mode.status >= 100 && mode.status <= 199 ? mode.status : 199;
    const std::string body = nlohmann::json{{"code", status}, {"message", "Final informational answer"}}.dump();
    const std::string answer = "HTTP/1.1 " + std::to_string(status) + " Informational\r\nContent-Type: application/json\r\n"
                               "X-Final: yes\r\n\r\n" + body;
    ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
  }
  // closeAfterRead, final1xx and closeReused end here: the request was read whole, the connection
  // is closed (the HTTP library's own answer then meets a closed socket and goes nowhere).
  if (mode.mode != "hang" && fd >= 0) ::shutdown(fd, SHUT_RDWR);
  return Fault::Applied;
}

void TestBackendServer::handleUser(const httplib::Request& req, httplib::Response& res) {
  record(req);
  {
    std::lock_guard lock(mutex_);
    ++inFlight_;
  }
  struct Done {
    TestBackendServer* self;
    ~Done() {
      std::lock_guard lock(self->mutex_);
      --self->inFlight_;
      ++self->handled_;
    }
  } done{this};

  const Fault fault = applyConnectionFault(req);
  if (fault == Fault::Applied) {
    answerError(res, 503, "Released");
    return;
  }
  Identity identity;
  if (!authenticate(req, identity)) {
    answerError(res, 401, "Missing or invalid ID token");
    return;
  }
  const AnswerMode mode = fault == Fault::Spared ? AnswerMode{} : takeMode();
  if (mode.mode == "delay") {
    std::this_thread::sleep_for(std::chrono::milliseconds(mode.delayMs));
  } else if (mode.mode == "status") {
    res.status = mode.status != 0 ? mode.status : 500;
    if (mode.body.empty() && !mode.hasContentType) {
      answerError(res, res.status, "Answer of status " + std::to_string(res.status));
      return;
    }
    res.body = mode.body;
    if (!mode.hasContentType || !mode.contentType.empty()) {
      res.set_header("Content-Type", mode.hasContentType ? mode.contentType : "application/json");
    } else {
      res.set_header(kNoContentType, "1");
    }
    return;
  } else if (mode.mode == "html") {
    res.status = mode.status != 0 ? mode.status : 500;
    res.set_content("<html><body><h1>Internal Server Error</h1></body></html>", "text/html");
    return;
  } else if (mode.mode == "notUserResponse") {
    res.status = mode.status != 0 ? mode.status : 200;
    res.set_content(R"({"unexpected": true, "user": "nobody"})", "application/json");
    return;
  } else if (mode.mode == "redirect") {
    res.status = mode.status != 0 ? mode.status : 302;
    res.set_header("Location", !mode.location.empty() ? mode.location
                                : mode.hops == 1     ? std::string("/user")
                                                     : "/hop/" + std::to_string(mode.hops - 2));
    // A client that does not follow reads this as the error body.
    res.set_content(nlohmann::json{{"code", res.status}, {"message", "Moved"}}.dump(), "application/json");
    return;
  } else if (mode.mode == "drop") {
    // Promises a body, then closes the connection without sending it.
    res.set_content_provider(64, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
    return;
  }

  std::unique_lock lock(mutex_);
  auto existing = users_.find(identity.uid);
  nlohmann::json user;
  if (req.method == "GET") {
    if (existing == users_.end()) {
      lock.unlock();
      answerError(res, 404, "User not found");
      return;
    }
    user = existing->second;
  } else if (req.method == "POST") {
    if (existing == users_.end()) {
      existing = users_
                     .emplace(identity.uid, nlohmann::json{{"email", identity.email},
                                                           {"enable_notifications", false},
                                                           {"id", nextId_++},
                                                           {"name", ""},
                                                           {"profile_picture", ""},
                                                           {"user_type", "regular"}})
                     .first;
    }
    user = existing->second;
  } else {
    auto sent = nlohmann::json::parse(req.body, nullptr, false);
    if (sent.is_discarded() || !isUserRecord(sent)) {
      lock.unlock();
      answerError(res, 400, "The body is not a user");
      return;
    }
    if (existing != users_.end() && existing->second.contains("id")) sent["id"] = existing->second["id"];
    users_[identity.uid] = sent;
    user = sent;
  }
  lock.unlock();
  auto body = userResponse(user, identity.uid);
  if (mode.mode == "extraKeys") {
    addExtraKeys(body);
    addExtraKeys(body["post_url"]);
    addExtraKeys(body["post_url"]["fields"]);
    addExtraKeys(body["user"]);
    body["user"]["user_type"] = "gold";  // names no entry
  }
  res.status = 200;
  res.set_content(body.dump(), "application/json");
}

}  // namespace corvanta::backend

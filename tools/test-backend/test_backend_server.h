#pragma once
// The local backend: GET, POST and PUT "user" for the bearer of an accepted ID token, users kept
// in memory, and control requests that shape the next answers (see README.md beside this file).
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace corvanta::backend {

struct BackendSettings {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string fixedToken;        // accepted token in fixed-token mode
  std::string fixedEmail = "user@example.com";
  std::string emulatorAddress;   // host:port of the Authentication emulator (emulator-token mode)
  std::size_t threads = 16;
};

// How the next request of "user" is answered.
struct AnswerMode {
  // normal, status, html, notUserResponse, extraKeys, redirect, delay, drop; and the connection
  // faults closeAfterRead, hang, final1xx, closeReused, which also apply to POSTs of any other path
  std::string mode = "normal";
  int status = 0;
  std::string body;
  std::string contentType;
  bool hasContentType = false;
  int hops = 1;
  std::string location;
  int delayMs = 0;
};

class TestBackendServer {
 public:
  explicit TestBackendServer(BackendSettings settings);
  // Serves until stopped; false when the address could not be bound. Port 0 takes a free port;
  // once bound, the address is written to standard error as "... listening on http://host:port".
  bool run();
  // Stops listening and ends the kept-alive connections that wait for a next request, so that no
  // request sent after the stop is served and the process ends at once; answers in progress go out.
  void stop();

 private:
  struct Identity {
    std::string uid;
    std::string email;
  };
  struct AnswerQueueEntry {
    AnswerMode mode;
    int remaining;
  };

  // What a queued connection fault did with a request.
  enum class Fault {
    None,     // no connection fault queued: nothing taken
    Applied,  // the connection was held or closed: the request gets no answer
    Spared,   // the fault was taken but lets this request through to its normal answer
  };

  void handleUser(const httplib::Request& req, httplib::Response& res);
  Fault applyConnectionFault(const httplib::Request& req);
  // Lets every request held by the "hang" mode go (answered 503), and any later one at once.
  void releaseHeld();
  bool authenticate(const httplib::Request& req, Identity& identity);
  AnswerMode takeMode();
  nlohmann::json userResponse(const nlohmann::json& user, const std::string& uid) const;
  void record(const httplib::Request& req);
  std::string selfUrl() const;
  void closeIdleConnections() const;

  BackendSettings settings_;
  std::atomic<int> port_;  // the bound port (the settings' one may be 0)
  httplib::Server server_;
  std::mutex mutex_;
  std::map<std::string, nlohmann::json> users_;  // by uid
  int nextId_ = 1;
  std::deque<AnswerQueueEntry> modes_;
  std::deque<nlohmann::json> requests_;  // the latest requests of "user"
  std::size_t inFlight_ = 0;
  std::size_t handled_ = 0;
  std::condition_variable gateOpened_;  // with mutex_
  int gateArrivals_ = 0;
  std::condition_variable heldReleased_;  // with mutex_
  std::size_t holdGeneration_ = 0;        // moves on at every release
  std::set<int> answeredOnce_;            // client ports of connections that closeReused answered once
  bool stopping_ = false;
};

}  // namespace corvanta::backend

/*
 * Starts a Firebase Authentication emulator process for tests and talks to it over HTTP. `start`
 * picks three distinct free loopback ports, writes a firebase.json for the auth, hub and logging
 * emulators, launches firebase-tools through a shell inside a fresh temporary directory, and polls
 * the auth port until it answers, trying again on new ports when the process ends early. The other
 * methods call the emulator's REST endpoints under /emulator/v1/projects/<projectId> through
 * `httpRequest`. The destructor stops the process first, then removes the temporary directory.
 */
#include "tests/support/auth_emulator.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace corvanta::testing {
namespace {

// A non-empty CORVANTA_FIREBASE_BIN wins; otherwise the path is built from the CORVANTA_SOURCE_DIR
// macro.
std::string firebaseBinary() {
  if (const char* bin = std::getenv("CORVANTA_FIREBASE_BIN"); bin && *bin) return bin;
  return std::string(CORVANTA_SOURCE_DIR) + "/tools/node/node_modules/.bin/firebase";
}

// The file is truncated and rewritten on every start attempt, so each retry's ports replace the
// previous ones.
void writeConfig(const std::string& path, int authPort, int hubPort, int loggingPort) {
  nlohmann::json config = {
      {"emulators",
       {{"auth", {{"host", "127.0.0.1"}, {"port", authPort}}},
        {"hub", {{"host", "127.0.0.1"}, {"port", hubPort}}},
        {"logging", {{"host", "127.0.0.1"}, {"port", loggingPort}}},
        {"ui", {{"enabled", false}}},
        {"singleProjectMode", true}}}};
  std::ofstream out(path);
  out << config.dump(2) << "\n";
  // Checking the stream after writing catches both a failed open and a failed write.
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Three distinct free ports.
std::vector<int> freePorts() {
  // `freePort` closes each probe socket, so two calls can return the same port; duplicates are
  // dropped until three distinct ports remain.
  std::vector<int> ports;
  while (ports.size() < 3) {
    int port = freePort();
    bool taken = false;
    for (int p : ports) taken = taken || p == port;
    if (!taken) ports.push_back(port);
  }
  return ports;
}

}  // namespace

std::unique_ptr<AuthEmulator> AuthEmulator::start(const std::string& projectId, std::chrono::milliseconds readyLimit) {
  // Built with `new` because the constructor is private and `std::make_unique` cannot reach it.
  std::unique_ptr<AuthEmulator> emulator(new AuthEmulator());
  emulator->projectId_ = projectId;
  emulator->apiKey_ = "emulator-accepts-any-key";
  emulator->directory_ = makeTempDir("auth-emulator");
  const std::string config = emulator->directory_ + "/firebase.json";
  const std::string log = emulator->directory_ + "/emulator.log";
  // A port found free may be taken before the emulator binds it (other tests' peers and
  // connections draw from the same range), and the emulator then ends at once: it is started
  // again on other ports.
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    const auto ports = freePorts();
    // `port_` must be set before `baseUrl()` is used in the readiness check below.
    emulator->port_ = ports[0];
    writeConfig(config, ports[0], ports[1], ports[2]);
    // Run from the temporary directory, where firebase-tools leaves its debug logs.
    emulator->process_ = PeerProcess({"/bin/sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh", emulator->directory_,
                                      firebaseBinary(), "emulators:start", "--only", "auth", "--project", projectId,
                                      "--config", config},
                                     {{"FIREBASE_CLI_DISABLE_UPDATE_CHECK", "true"}, {"CI", "true"}}, log);
    // `waitReady` returns false early when the process has exited, which lets the next lines tell
    // an early exit from a timeout.
    if (emulator->process_.waitReady(emulator->baseUrl() + "/", readyLimit)) return emulator;
    // Read before `stop()`, which resets the process so that `running()` would report false
    // anyway.
    const bool ended = !emulator->process_.running();
    emulator->process_.stop();
    // Only an early exit is retried, and only on attempts 1 and 2; a timeout, or a third failure,
    // falls through to the throw.
    if (ended && attempt < kAttempts) continue;
    std::ifstream in(log);
    std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the last 2000 characters of the log go into the message.
    if (tail.size() > 2000) tail = tail.substr(tail.size() - 2000);
    throw std::runtime_error("the Authentication emulator did not become ready (log " + log + "):\n" + tail);
  }
}

AuthEmulator::~AuthEmulator() {
  stop();
  // `directory_` is empty when `makeTempDir` threw during `start`, so there is nothing to remove.
  if (!directory_.empty()) removeTree(directory_);
}

std::string AuthEmulator::hostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }

std::string AuthEmulator::baseUrl() const { return "http://" + hostAndPort(); }

bool AuthEmulator::clearAccounts() {
  // An overloaded emulator sometimes resets a fresh connection; the deletion is idempotent, so a
  // request that got no answer at all is sent again.
  HttpReply reply;
  // Repeats, up to three requests, only while the status stays 0; any HTTP answer, even an error
  // status, ends the loop.
  for (int attempt = 0; attempt < 3 && reply.status == 0; ++attempt) {
    reply = httpRequest("DELETE", baseUrl() + "/emulator/v1/projects/" + projectId_ + "/accounts");
  }
  return reply.status >= 200 && reply.status < 300;
}

std::vector<AuthEmulator::OobCode> AuthEmulator::oobCodes() {
  std::vector<OobCode> codes;
  const auto reply = httpRequest("GET", baseUrl() + "/emulator/v1/projects/" + projectId_ + "/oobCodes");
  // Parsing without exceptions yields a discarded value for a bad body, which fails `is_object()`,
  // so the result is an empty list.
  const auto body = nlohmann::json::parse(reply.body, nullptr, false);
  if (reply.status != 200 || !body.is_object() || !body.contains("oobCodes") || !body["oobCodes"].is_array()) {
    return codes;
  }
  for (const auto& code : body["oobCodes"]) {
    // Fields missing from an entry become empty strings.
    codes.push_back({code.value("email", ""), code.value("oobCode", ""), code.value("oobLink", ""),
                     code.value("requestType", "")});
  }
  return codes;
}

bool AuthEmulator::applyOobLink(const std::string& link) {
  const auto reply = httpRequest("GET", link);
  return reply.status >= 200 && reply.status < 300;
}

void AuthEmulator::stop() { process_.stop(); }

bool AuthEmulator::running() { return process_.running(); }

}  // namespace corvanta::testing

#pragma once
// The two local peers of the library, started the way the container's objects expect them: the
// Authentication emulator, found through FIREBASE_AUTH_EMULATOR_HOST, and the test backend on a
// free port, which checks the emulator's ID tokens. The user's directories point at a fresh
// temporary folder. startContainer() is the library's start with its seven modules, the backend
// client alone aimed at this backend instead of the built-in base URL, so that suites running at
// once never share a port.
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "corvanta/core/di/core_module.h"
#include "corvanta/core/di/global_context.h"
#include "corvanta/core/di/scope.h"
#include "corvanta/data/auth/remote/auth_api.h"
#include "corvanta/data/core/network/http_client.h"
#include "tests/support/auth_emulator.h"
#include "tests/support/peer_process.h"

namespace corvanta::testing {
// The library's start with its seven modules, the backend client alone aimed at `base`.
inline void startContainerWithBackendAt(const std::string& base) {
  GlobalContext::startContainer([base] {
    auto modules = appModules();
    auto localBackend = std::make_shared<Module>();
    localBackend->single<HttpClient>(
        [base](Scope& s) { return HttpClientProvider::jsonClient(base, s.get<AuthApi>()); });
    modules.push_back(localBackend);
    return modules;
  });
}

class LocalPeers {
 public:
  // `backendThreads`: requests the test backend serves at once (each kept-alive connection of the
  // library holds one).
  explicit LocalPeers(int backendThreads = 16)
      : dir_(makeTempDir("e2e")),
        emulator_(AuthEmulator::start()),
        baseUrl_("http://127.0.0.1:" + std::to_string(freePort())),
        backendThreads_(backendThreads) {
    ::setenv("FIREBASE_AUTH_EMULATOR_HOST", emulator_->hostAndPort().c_str(), 1);
    ::setenv("CORVANTA_FIREBASE_API_KEY", emulator_->apiKey().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (dir_ + "/documents").c_str(), 1);
    startBackend();
  }
  ~LocalPeers() {
    stopBackend();
    emulator_.reset();
    removeTree(dir_);
  }
  LocalPeers(const LocalPeers&) = delete;
  LocalPeers& operator=(const LocalPeers&) = delete;

  AuthEmulator& emulator() { return *emulator_; }
  const std::string& directory() const noexcept { return dir_; }
  const std::string& baseUrl() const noexcept { return baseUrl_; }

  void startContainer() const { startContainerWithBackendAt(baseUrl_); }

  void startBackend() {
    const std::string& base = baseUrl_;
    backend_ = PeerProcess({CORVANTA_BINARY_DIR "/tools/test-backend/corvanta-test-backend", "--port",
                            std::to_string(portOf(base)), "--emulator", emulator_->hostAndPort(), "--threads",
                            std::to_string(backendThreads_)},
                           {}, dir_ + "/backend.log");
    if (!backend_.waitReady(base + "/health", std::chrono::seconds(20))) {
      backend_.stop();
      throw std::runtime_error("the test backend did not start at " + base + "; see " + dir_ +
                               "/backend.log");
    }
  }
  void stopBackend() {
    if (backend_.pid() > 0) backend_.stop();
  }
  // From now on the backend reads every request of "user" whole and closes its connection without
  // an answer byte: a backend the library cannot reach, though it still listens.
  void dropEveryConnection() { controlBackend("/control/next?mode=closeAfterRead&count=-1"); }
  // Answers normally again; the backend forgets its users (the emulator's accounts stay).
  void resetBackend() { controlBackend("/control/reset"); }

 private:
  void controlBackend(const std::string& pathAndQuery) const {
    // The backend wants a length on every POST, also an empty one.
    const HttpReply reply = httpRequest("POST", baseUrl_ + pathAndQuery, "", {"Content-Length: 0"});
    if (reply.status != 200) throw std::runtime_error("test backend control " + pathAndQuery + " failed");
  }

  std::string dir_;
  std::unique_ptr<AuthEmulator> emulator_;
  std::string baseUrl_;
  int backendThreads_;
  PeerProcess backend_;
};

}  // namespace corvanta::testing

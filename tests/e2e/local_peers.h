#pragma once
// The two local peers of the library, started the way the container's objects expect them: the
// Authentication emulator, found through FIREBASE_AUTH_EMULATOR_HOST, and the test backend at
// the base URL the library was built with (BuildSettings::baseUrl), which checks the emulator's
// ID tokens. The user's directories point at a fresh temporary folder. Tests that use the
// built-in base URL hold the ctest resource lock "corvanta_base_url".
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "corvanta/platform/device/build_settings.h"
#include "tests/support/auth_emulator.h"
#include "tests/support/peer_process.h"

namespace corvanta::testing {

class LocalPeers {
 public:
  LocalPeers() : dir_(makeTempDir("e2e")), emulator_(AuthEmulator::start()) {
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

  void startBackend() {
    const std::string& base = BuildSettings::baseUrl();
    const auto colon = base.rfind(':');
    const std::string port = colon == std::string::npos ? "80" : base.substr(colon + 1);
    backend_ = PeerProcess({CORVANTA_BINARY_DIR "/tools/test-backend/corvanta-test-backend", "--port", port,
                            "--emulator", emulator_->hostAndPort()},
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

 private:
  std::string dir_;
  std::unique_ptr<AuthEmulator> emulator_;
  PeerProcess backend_;
};

}  // namespace corvanta::testing

#pragma once
// The Firebase Authentication emulator (firebase-tools) as a test peer.
//
//   auto emulator = corvanta::testing::AuthEmulator::start();   // throws when it cannot start
//   setenv("FIREBASE_AUTH_EMULATOR_HOST", emulator->hostAndPort().c_str(), 1);   // or pass it on
//   ...
//   emulator->clearAccounts();               // between tests
//   auto codes = emulator->oobCodes();       // the e-mails "sent" (verification, reset)
//   emulator->applyOobLink(codes[0].oobLink) // e.g. verifies the e-mail
//   emulator.reset();                        // or stop(): ends the emulator's process group
//
// Each start writes its own firebase.json in a temporary directory with free ports for the
// emulator, the Emulator Hub and the logging port, so any number of suites run at once. The
// project id starts with "demo-", so the emulator runs offline. The emulator accepts any API key;
// apiKey() is the one the tests configure. The binary is tools/node/node_modules/.bin/firebase
// (installed by scripts/setup.sh), or $CORVANTA_FIREBASE_BIN.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/peer_process.h"

namespace corvanta::testing {

class AuthEmulator {
 public:
  struct OobCode {
    std::string email;
    std::string oobCode;
    std::string oobLink;
    std::string requestType;  // "VERIFY_EMAIL", "PASSWORD_RESET", ...
  };

  // Starts the emulator and waits (up to `readyLimit`) until GET / answers; throws
  // std::runtime_error with the log's path when it does not.
  static std::unique_ptr<AuthEmulator> start(const std::string& projectId = "demo-corvanta",
                                             std::chrono::milliseconds readyLimit = std::chrono::seconds(90));
  ~AuthEmulator();
  AuthEmulator(const AuthEmulator&) = delete;
  AuthEmulator& operator=(const AuthEmulator&) = delete;

  const std::string& projectId() const noexcept { return projectId_; }
  int port() const noexcept { return port_; }
  // "127.0.0.1:<port>", the form FIREBASE_AUTH_EMULATOR_HOST takes.
  std::string hostAndPort() const;
  // "http://127.0.0.1:<port>"
  std::string baseUrl() const;
  const std::string& apiKey() const noexcept { return apiKey_; }

  // Removes every account; true when the emulator confirmed. The recorded out-of-band codes stay:
  // tell them apart by e-mail.
  bool clearAccounts();
  // The out-of-band codes the emulator has recorded, oldest first; empty when it did not answer.
  std::vector<OobCode> oobCodes();
  // Opens an oobLink as a browser would; true on a 2xx answer.
  bool applyOobLink(const std::string& link);
  // Ends the emulator's process group; the destructor does it too.
  void stop();
  bool running();

 private:
  AuthEmulator() = default;

  std::string projectId_;
  std::string apiKey_;
  std::string directory_;
  int port_ = 0;
  PeerProcess process_;
};

}  // namespace corvanta::testing

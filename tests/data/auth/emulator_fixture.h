#pragma once
// Tests against the Firebase Authentication emulator: one emulator per test program, started on
// first use and stopped when the program exits; every test starts with no accounts and a client
// of its own (so nobody is signed in).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "corvanta/data/auth/remote/auth_api_impl.h"
#include "corvanta/data/core/network/http_transport.h"
#include "corvanta/platform/firebase/rest_firebase_auth.h"
#include "tests/support/auth_emulator.h"
#include "tests/support/id_token_claims.h"
#include "tests/support/suite_set_up.h"

namespace corvanta::testing {

class EmulatorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (emulator()) return;
    suiteSetUp().run([] { emulator() = AuthEmulator::start(); });
  }
  void SetUp() override {
    ASSERT_TRUE(emulator()) << suiteSetUp().failure();
    ASSERT_TRUE(emulator()->clearAccounts());
  }

  static std::unique_ptr<AuthEmulator>& emulator() {
    static std::unique_ptr<AuthEmulator> instance;
    return instance;
  }
  static SuiteSetUp& suiteSetUp() {
    static SuiteSetUp setUp;
    return setUp;
  }
  static FirebaseAuthSettings emulatorSettings() {
    if (!emulator()) return FirebaseAuthSettings{};
    return FirebaseAuthSettings::forEmulator(emulator()->hostAndPort(), emulator()->apiKey());
  }
  // The claims of an emulator ID token (an unsigned JWT).
  static nlohmann::json claimsOf(const std::string& idToken) { return idTokenClaims(idToken); }
  std::vector<AuthEmulator::OobCode> oobCodesOf(const std::string& email, const std::string& requestType) {
    std::vector<AuthEmulator::OobCode> found;
    for (const auto& code : emulator()->oobCodes()) {
      if (code.email == email && code.requestType == requestType) found.push_back(code);
    }
    return found;
  }

  std::shared_ptr<FirebaseAuth> firebase = std::make_shared<RestFirebaseAuth>(emulatorSettings(), HttpTransport::shared());
  std::shared_ptr<AuthApi> authApi =
      std::make_shared<AuthApiImpl>(std::make_shared<FacebookSdk>(), std::make_shared<GoogleSdk>(), firebase);
};

}  // namespace corvanta::testing

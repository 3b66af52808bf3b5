/*
 * Tests how FirebaseAuthSettings reads its three environment settings. The emulator host must be a
 * bare host:port, and the two service URLs must be http or https URLs without a query or user
 * info. A refused value is reported through invalidSetting, as a message that names that setting
 * and gives an example of it. The last test builds a RestFirebaseAuth from such settings and
 * checks that sign-in fails with 17999 before anything reaches the transport.
 */
#include "corvanta/platform/firebase/firebase_auth_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/platform/firebase/auth_service_error.h"
#include "corvanta/platform/firebase/rest_firebase_auth.h"

namespace corvanta {
namespace {

using Environment = std::map<std::string, std::string>;

// Adapts a map to the lookup function fromEnvironment expects: a name missing from the map reads
// as unset (std::nullopt), not as an empty value.
FirebaseAuthSettings settingsOf(const Environment& environment) {
  return FirebaseAuthSettings::fromEnvironment([&environment](const char* name) -> std::optional<std::string> {
    auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  });
}

struct SettingsCase {
  Environment environment;
  // The name the refusal message must start with.
  std::string refusedSetting;  // empty when the settings are accepted
  std::string identityToolkitUrl;
  std::string secureTokenUrl;
};

TEST(FirebaseAuthSettingsTest, EnvironmentValuesOfTheWrongFormAreRefusedNamingTheSetting) {
  const std::string itk = "https://identitytoolkit.googleapis.com/v1";
  const std::string st = "https://securetoken.googleapis.com/v1";
  const std::string emulatorItk = "/identitytoolkit.googleapis.com/v1";
  const std::string emulatorSt = "/securetoken.googleapis.com/v1";
  // Host cases: the port must lie in 1 to 65535, an IPv6 address needs brackets, and a scheme, a
  // path, a "user@" part or a leading space is refused. URL cases: the scheme is matched without
  // regard to case, a trailing "/" is dropped, and a URL left unset keeps its default, as the
  // token URL does when only the auth URL is given.
  const std::vector<SettingsCase> cases = {
      {{}, "", itk, st},
      {{{"FIREBASE_AUTH_EMULATOR_HOST", "127.0.0.1:9099"}}, "", "http://127.0.0.1:9099" + emulatorItk,
       "http://127.0.0.1:9099" + emulatorSt},
      {{{"FIREBASE_AUTH_EMULATOR_HOST", "localhost:1"}}, "", "http://localhost:1" + emulatorItk,
       "http://localhost:1" + emulatorSt},
      {{{"FIREBASE_AUTH_EMULATOR_HOST", "[::1]:65535"}}, "", "http://[::1]:65535" + emulatorItk,
       "http://[::1]:65535" + emulatorSt},
      {{{"FIREBASE_AUTH_EMULATOR_HOST", "http://127.0.0.1:9099"}}, "FIREBASE_AUTH_EMULATOR_HOST", "", ""},
      {{{"FIREBASE_AUTH_EMULATOR_HOST", "127.0.0.1"}}, "FIREBASE_AUTH_EMULATOR_HOST", "", ""},
      {{{"FIREBASE_AUTH_EMULATOR_HOST", "127.0.0.1:0"}}, "FIREBASE_AUTH_EMULATOR_HOST", "", ""},
      {{{"FIREBASE_AUTH_EMULATOR_HOST", "127.0.0.1:65536"}}, "FIREBASE_AUTH_EMULATOR_HOST", "", ""},
      {{{"FIREBASE_AUTH_EMULATOR_HOST", "127.0.0.1:+99"}}, "FIREBASE_AUTH_EMULATOR_HOST", "", ""},
      {{{"FIREBASE_AUTH_EMULATOR_HOST", "127.0.0.1:9099/"}}, "FIREBASE_AUTH_EMULATOR_HOST", "", ""},
      {{{"FIREBASE_AUTH_EMULATOR_HOST", "::1:9099"}}, "FIREBASE_AUTH_EMULATOR_HOST", "", ""},
      {{{"FIREBASE_AUTH_EMULATOR_HOST", "user@host:9099"}}, "FIREBASE_AUTH_EMULATOR_HOST", "", ""},
      {{{"FIREBASE_AUTH_EMULATOR_HOST", " 127.0.0.1:9099"}}, "FIREBASE_AUTH_EMULATOR_HOST", "", ""},
      {{{"CORVANTA_FIREBASE_AUTH_URL", "http://127.0.0.1:8/itk/"}, {"CORVANTA_FIREBASE_TOKEN_URL", "HTTPS://st.test"}},
       "", "http://127.0.0.1:8/itk", "HTTPS://st.test"},
      {{{"CORVANTA_FIREBASE_AUTH_URL", "https://[::1]:8443/v1"}}, "", "https://[::1]:8443/v1", st},
      {{{"CORVANTA_FIREBASE_AUTH_URL", "identitytoolkit.googleapis.com/v1"}}, "CORVANTA_FIREBASE_AUTH_URL", "", ""},
      {{{"CORVANTA_FIREBASE_AUTH_URL", "ftp://host/v1"}}, "CORVANTA_FIREBASE_AUTH_URL", "", ""},
      {{{"CORVANTA_FIREBASE_AUTH_URL", "https://"}}, "CORVANTA_FIREBASE_AUTH_URL", "", ""},
      {{{"CORVANTA_FIREBASE_AUTH_URL", "https://host/v1?x=1"}}, "CORVANTA_FIREBASE_AUTH_URL", "", ""},
      {{{"CORVANTA_FIREBASE_AUTH_URL", "https://ho st/v1"}}, "CORVANTA_FIREBASE_AUTH_URL", "", ""},
      {{{"CORVANTA_FIREBASE_TOKEN_URL", "https://host:99999/v1"}}, "CORVANTA_FIREBASE_TOKEN_URL", "", ""},
      {{{"CORVANTA_FIREBASE_TOKEN_URL", "https://u:p@host/v1"}}, "CORVANTA_FIREBASE_TOKEN_URL", "", ""},
      {{{"CORVANTA_FIREBASE_AUTH_URL", "https://itk.test/v1"}, {"CORVANTA_FIREBASE_TOKEN_URL", "securetoken"}},
       "CORVANTA_FIREBASE_TOKEN_URL", "", ""},
      // The emulator wins over the two URLs, so only its value is checked.
      {{{"FIREBASE_AUTH_EMULATOR_HOST", "127.0.0.1:9"}, {"CORVANTA_FIREBASE_AUTH_URL", "nonsense"}}, "",
       "http://127.0.0.1:9" + emulatorItk, "http://127.0.0.1:9" + emulatorSt},
  };
  // One example per setting; the loop below checks that a message quotes its own setting's example
  // and no other.
  const std::map<std::string, std::string> examples = {
      {"FIREBASE_AUTH_EMULATOR_HOST", "127.0.0.1:9099"}, {"CORVANTA_FIREBASE_AUTH_URL", itk},
      {"CORVANTA_FIREBASE_TOKEN_URL", st}};
  for (const auto& c : cases) {
    const std::string label = ::testing::PrintToString(c.environment);
    const FirebaseAuthSettings settings = settingsOf(c.environment);
    if (c.refusedSetting.empty()) {
      EXPECT_EQ(settings.invalidSetting, std::nullopt) << label;
      EXPECT_EQ(settings.identityToolkitUrl, c.identityToolkitUrl) << label;
      EXPECT_EQ(settings.secureTokenUrl, c.secureTokenUrl) << label;
    } else {
      ASSERT_TRUE(settings.invalidSetting.has_value()) << label;
      EXPECT_TRUE(settings.invalidSetting->starts_with(c.refusedSetting + " must be")) << *settings.invalidSetting;
      // Each message gives an example of its own setting, never of another one.
      for (const auto& [setting, example] : examples) {
        // The comparison of two booleans asks for "such as <example>" to appear exactly when the
        // example belongs to the refused setting.
        EXPECT_EQ(settings.invalidSetting->find("such as " + example) != std::string::npos, setting == c.refusedSetting)
            << *settings.invalidSetting;
      }
    }
  }
}

// A transport that must never be reached.
class UnreachableTransport final : public HttpTransport {
 public:
  int sends = 0;
  // Counts calls so the test can prove no request was made; answer is a separate coroutine because
  // send itself does not use co_return.
  Task<TransportResponse> send(TransportRequest) override {
    ++sends;
    return answer();
  }

 private:
  static Task<TransportResponse> answer() { co_return TransportResponse{}; }
};

TEST(FirebaseAuthSettingsTest, RequestsWithARefusedSettingFailNamingItAndSendNothing) {
  auto transport = std::make_shared<UnreachableTransport>();
  RestFirebaseAuth auth(settingsOf({{"FIREBASE_AUTH_EMULATOR_HOST", "http://127.0.0.1:9099"},
                                    {"CORVANTA_FIREBASE_API_KEY", "key"}}),
                        transport);
  try {
    runBlocking(auth.signIn("a@b.io", "pw"));
    ADD_FAILURE() << "the sign-in succeeded";
  } catch (const AuthServiceError& error) {
    // The refused emulator host turns into the generic code 17999, and the description names the
    // setting so the user can find it.
    EXPECT_EQ(error.code(), 17999);
    EXPECT_NE(error.description().find("FIREBASE_AUTH_EMULATOR_HOST"), std::string::npos) << error.description();
  }
  EXPECT_EQ(transport->sends, 0);
}

}  // namespace
}  // namespace corvanta

// Copies of one app sharing a home, each a process of its own (this test program run again with
// only the app's step), against the Authentication emulator and the test backend:
// - two copies that sign in different accounts at the same moment leave the kept session and
//   the token saved in the settings to one user;
// - a sign-in cut short by kill -9 or by the process's exit leaves no scratch copy of the
//   session (a working refresh token) once the library has started again.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "corvanta/core/di/auth_use_cases_factory.h"
#include "corvanta/data/core/datastore/data_store_api_impl.h"
#include "corvanta/data/core/datastore/preferences_file.h"
#include "corvanta/platform/firebase/firebase_auth.h"
#include "tests/e2e/local_peers.h"
#include "tests/e2e/use_case_items.h"
#include "tests/support/id_token_claims.h"

extern char** environ;

namespace corvanta {
namespace {

using namespace std::chrono_literals;
using testing::collect;
using testing::LocalPeers;
using testing::onlySuccess;

constexpr const char* kPassword = "Secret-123";
// What the app's process does: "register" signs `kEmail` up with a profile at the backend;
// "race" signs `kEmail` in once when told to; "loop" signs in
// anonymously over and over; "exit" does the same and ends the process through exit() after
// `kExitAfter` milliseconds; "launch" only starts and reads who is signed in.
constexpr const char* kRole = "CORVANTA_SHARED_HOME_ROLE";
constexpr const char* kEmail = "CORVANTA_SHARED_HOME_EMAIL";
constexpr const char* kBackend = "CORVANTA_SHARED_HOME_BACKEND";
constexpr const char* kSync = "CORVANTA_SHARED_HOME_SYNC";
constexpr const char* kExitAfter = "CORVANTA_SHARED_HOME_EXIT_MS";

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

void touch(const std::string& path) { std::ofstream(path).put('\n'); }

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The app's step, run only as a process of its own by the tests below.
TEST(SharedHome, DISABLED_App) {
  const std::string role = env(kRole);
  if (role.empty()) GTEST_SKIP() << "only run as the app";
  testing::startContainerWithBackendAt(env(kBackend));
  if (role == "launch") {
    (void)FirebaseAuth::shared()->currentUser();
    return;
  }
  const std::string sync = env(kSync);
  auto& factory = AuthUseCasesFactory::shared();
  if (role == "register") {
    onlySuccess(collect(factory.registerEmailUseCase()->invoke(env(kEmail), kPassword)));
    return;
  }
  auto login = factory.loginEmailUseCase();
  auto anonymous = factory.loginAnonymousUseCase();
  touch(sync + "/ready-" + env(kEmail));
  if (role == "race") {
    while (!exists(sync + "/go")) std::this_thread::sleep_for(200us);
    onlySuccess(collect(login->invoke(env(kEmail), kPassword)));
    return;
  }
  if (role == "exit") {
    // The sign-ins go on in a thread of the host's while its main thread ends the process, as a
    // host returning from main during a sign-in; a sign-in that fails as the library goes waits.
    std::thread([anonymous] {
      try {
        for (;;) onlySuccess(collect(anonymous->invoke()));
      } catch (...) {
        for (;;) std::this_thread::sleep_for(1s);
      }
    }).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(env(kExitAfter).c_str())));
    std::exit(0);
  }
  for (;;) onlySuccess(collect(anonymous->invoke()));
}

// Starts this program again as the app with `settings` added to the environment.
pid_t startApp(const std::vector<std::pair<const char*, std::string>>& settings) {
  std::vector<std::string> variables;
  for (char** each = environ; *each; ++each) variables.emplace_back(*each);
  for (const auto& [name, value] : settings) variables.push_back(std::string(name) + "=" + value);
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                   "--gtest_filter=SharedHome.DISABLED_App"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

// The exit status, or 128 + the signal.
int waitFor(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits until each app wrote its ready file; false when one ended first or a minute passed.
bool allReady(const std::string& sync, const std::vector<std::pair<pid_t, std::string>>& apps) {
  const auto limit = std::chrono::steady_clock::now() + 60s;
  for (const auto& [pid, email] : apps) {
    while (!exists(sync + "/ready-" + email)) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) != 0 || std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(1ms);
    }
  }
  return true;
}

std::string sessionFolder(const LocalPeers& peers) { return peers.directory() + "/data/firebase-auth"; }

// The user the kept session names.
std::string keptUser(const LocalPeers& peers) {
  std::ifstream in(sessionFolder(peers) + "/current_user.json");
  const auto kept = nlohmann::json::parse(in, nullptr, false);
  return kept.is_object() ? kept.value("uid", "") : "";
}

// The user of the ID token saved in the settings.
std::string savedTokenUser(const LocalPeers& peers) {
  PreferencesFile file([path = peers.directory() + "/documents/corvanta.preferences_pb"] { return path; });
  const auto token = DataStoreApiImpl::toAppInfo(file.read()).token();
  return token ? testing::idTokenClaims(*token).value("user_id", "") : "";
}

TEST(SharedHome, AppsSigningInAtOnceLeaveTheKeptSessionAndTheSavedTokenToOneUser) {
  LocalPeers peers;
  const std::vector<std::string> emails = {"first@shared.test", "second@shared.test"};
  for (const auto& email : emails) {
    ASSERT_EQ(waitFor(startApp({{kRole, "register"}, {kEmail, email}, {kBackend, peers.baseUrl()}})), 0);
  }
  constexpr int kRounds = 32;
  int disagreed = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string sync = peers.directory() + "/sync-" + std::to_string(round);
    std::filesystem::create_directories(sync);
    std::vector<std::pair<pid_t, std::string>> apps;
    for (const auto& email : emails) {
      const pid_t pid = startApp({{kRole, "race"}, {kEmail, email}, {kBackend, peers.baseUrl()}, {kSync, sync}});
      ASSERT_GT(pid, 0);
      apps.emplace_back(pid, email);
    }
    const bool ready = allReady(sync, apps);
    touch(sync + "/go");
    for (const auto& [pid, email] : apps) EXPECT_EQ(waitFor(pid), 0) << "the app of " << email << " failed";
    ASSERT_TRUE(ready) << "an app did not start; see its output above";

    const std::string kept = keptUser(peers);
    ASSERT_FALSE(kept.empty()) << "round " << round << ": no kept session";
    if (kept != savedTokenUser(peers)) ++disagreed;
  }
  EXPECT_EQ(disagreed, 0) << "rounds of " << kRounds << " that ended with two users";
}

TEST(SharedHome, NoScratchCopyOfTheSessionOutlivesASignInCutShort) {
  LocalPeers peers;
  struct Case {
    const char* role;
    int rounds;
  };
  for (const Case& c : {Case{"loop", 16}, Case{"exit", 8}}) {
    SCOPED_TRACE(c.role);
    for (int round = 0; round < c.rounds; ++round) {
      const std::string sync = peers.directory() + "/sync-" + c.role + std::to_string(round);
      std::filesystem::create_directories(sync);
      // Cut at spread moments, a few sign-ins in.
      const auto cut = std::chrono::milliseconds(60 + (round * 37) % 240);
      const pid_t pid = startApp({{kRole, c.role},
                                  {kEmail, "anonymous"},
                                  {kBackend, peers.baseUrl()},
                                  {kSync, sync},
                                  {kExitAfter, std::to_string(cut.count())}});
      ASSERT_GT(pid, 0);
      ASSERT_TRUE(allReady(sync, {{pid, "anonymous"}})) << "the app did not start; see its output above";
      if (std::string(c.role) == "loop") {
        std::this_thread::sleep_for(cut);
        ::kill(pid, SIGKILL);
      }
      waitFor(pid);
    }
    ASSERT_EQ(waitFor(startApp({{kRole, "launch"}, {kBackend, peers.baseUrl()}})), 0);
    EXPECT_TRUE(exists(sessionFolder(peers) + "/current_user.json"));
    for (const auto& entry : std::filesystem::directory_iterator(sessionFolder(peers))) {
      EXPECT_EQ(entry.path().filename().string().find("current_user.json.tmp"), std::string::npos)
          << "left behind: " << entry.path();
    }
  }
}

}  // namespace
}  // namespace corvanta

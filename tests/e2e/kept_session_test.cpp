// The signed-in session outlives its process: a first launch signs up against the Authentication
// emulator and exits; a second launch over the same data folder, without signing in, gets the
// first launch's user from the token stream and reads the profile from the backend with it.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/core/di/auth_use_cases_factory.h"
#include "corvanta/core/di/user_use_cases_factory.h"
#include "corvanta/models/ui/user/user_ui.h"
#include "tests/e2e/first_success.h"
#include "tests/e2e/local_peers.h"
#include "tests/support/id_token_claims.h"

extern char** environ;

namespace corvanta {
namespace {

using testing::firstSuccess;
using testing::LocalPeers;

constexpr const char* kEmailVariable = "CORVANTA_FIRST_LAUNCH_EMAIL";
constexpr const char* kBackendVariable = "CORVANTA_FIRST_LAUNCH_BACKEND";
constexpr const char* kPassword = "Secret-123";

// Runs this test program again with only the first launch's step; its exit status.
int runFirstLaunch(const std::string& email, const std::string& backend) {
  ::setenv(kEmailVariable, email.c_str(), 1);
  ::setenv(kBackendVariable, backend.c_str(), 1);
  std::vector<std::string> args = {"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                   "--gtest_filter=KeptSessionAcrossLaunches.DISABLED_FirstLaunchSignsUp"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  ::unsetenv(kEmailVariable);
  ::unsetenv(kBackendVariable);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The first launch, run only by the test below in a process of its own.
TEST(KeptSessionAcrossLaunches, DISABLED_FirstLaunchSignsUp) {
  const char* email = std::getenv(kEmailVariable);
  const char* backend = std::getenv(kBackendVariable);
  if (!email || !backend) GTEST_SKIP() << "only run as the first launch";
  testing::startContainerWithBackendAt(backend);
  const UserResponse registered =
      firstSuccess(AuthUseCasesFactory::shared().registerEmailUseCase()->invoke(email, kPassword));
  EXPECT_EQ(registered.user().email(), email);
}

TEST(KeptSessionAcrossLaunches, SecondLaunchIsSignedInAsTheFirstAndReadsTheProfileWithItsToken) {
  LocalPeers peers;
  const std::string email = "kept@example.com";
  ASSERT_EQ(runFirstLaunch(email, peers.baseUrl()), 0) << "the first launch failed; see its output above";

  const std::string folder = peers.directory() + "/data/firebase-auth";
  struct stat st {};
  ASSERT_EQ(::stat((folder + "/current_user.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  peers.startContainer();
  const std::string token = firstSuccess(AuthUseCasesFactory::shared().tokenUseCase()->invoke());
  const nlohmann::json claims = testing::idTokenClaims(token);
  EXPECT_EQ(claims.value("email", ""), email);
  const std::string uid = claims.value("user_id", "");
  ASSERT_FALSE(uid.empty()) << claims.dump();

  // The backend's answer (not the cache's, which has no URLs), for the token's user.
  const UserUi profile = firstSuccess(UserUseCasesFactory::shared().userInfoUseCase()->invoke());
  EXPECT_EQ(profile.email(), email);
  ASSERT_TRUE(profile.pictureData().has_value());
  EXPECT_EQ(profile.pictureData()->readUrl(), peers.baseUrl() + "/picture/" + uid);
}

}  // namespace
}  // namespace corvanta

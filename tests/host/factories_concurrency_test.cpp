// The factories' use-case getters read for the first time by many threads at once: every thread
// gets the one handle, and the handles the losing threads made on the way are freed (the
// AddressSanitizer build's leak check at exit reports any that is not).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <barrier>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CVSDK/CVSDK.h"
#include "tests/support/peer_process.h"

namespace {

using Getter = CVSDKObject* (*)(CVSDKObject*);

struct FactoryGetter {
  const char* name;
  CVSDKObject* (*factory)();
  Getter getter;
};

const FactoryGetter kGetters[] = {
    {"facebookLogin", CVSDKAuthUseCasesFactory_shared, CVSDKAuthUseCasesFactory_facebookLoginUseCase},
    {"facebookRegister", CVSDKAuthUseCasesFactory_shared, CVSDKAuthUseCasesFactory_facebookRegisterUseCase},
    {"forgotPassword", CVSDKAuthUseCasesFactory_shared, CVSDKAuthUseCasesFactory_forgotPasswordUseCase},
    {"googleLogin", CVSDKAuthUseCasesFactory_shared, CVSDKAuthUseCasesFactory_googleLoginUseCase},
    {"googleRegister", CVSDKAuthUseCasesFactory_shared, CVSDKAuthUseCasesFactory_googleRegisterUseCase},
    {"isEmailVerified", CVSDKAuthUseCasesFactory_shared, CVSDKAuthUseCasesFactory_isEmailVerifiedUseCase},
    {"loginAnonymous", CVSDKAuthUseCasesFactory_shared, CVSDKAuthUseCasesFactory_loginAnonymousUseCase},
    {"loginEmail", CVSDKAuthUseCasesFactory_shared, CVSDKAuthUseCasesFactory_loginEmailUseCase},
    {"registerEmail", CVSDKAuthUseCasesFactory_shared, CVSDKAuthUseCasesFactory_registerEmailUseCase},
    {"sendEmailVerification", CVSDKAuthUseCasesFactory_shared,
     CVSDKAuthUseCasesFactory_sendEmailVerificationUseCase},
    {"token", CVSDKAuthUseCasesFactory_shared, CVSDKAuthUseCasesFactory_tokenUseCase},
    {"preferences", CVSDKDataStoreUseCasesFactory_shared, CVSDKDataStoreUseCasesFactory_preferencesUseCase},
    {"savePreferences", CVSDKDataStoreUseCasesFactory_shared,
     CVSDKDataStoreUseCasesFactory_savePreferencesUseCase},
    {"userInfoUpdate", CVSDKUserUseCasesFactory_shared, CVSDKUserUseCasesFactory_userInfoUpdateUseCase},
    {"userInfo", CVSDKUserUseCasesFactory_shared, CVSDKUserUseCasesFactory_userInfoUseCase},
};

TEST(HostFactoriesConcurrency, FirstReadsOfEveryGetterFromSixteenThreadsShareOneHandle) {
  // Nothing here touches the network; the stores, if any is opened, live in a folder of the test's.
  const std::string dir = corvanta::testing::makeTempDir("factories");
  ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  ::setenv("XDG_DOCUMENTS_DIR", (dir + "/documents").c_str(), 1);
  CVSDKSetupDi_doInitContainer(CVSDKSetupDi_shared());

  constexpr int kThreads = 16;
  for (const FactoryGetter& each : kGetters) {
    std::vector<CVSDKObject*> answers(kThreads, nullptr);
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        CVSDKObject* factory = each.factory();
        start.arrive_and_wait();
        answers[t] = each.getter(factory);
      });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_NE(answers[0], nullptr) << each.name;
    for (CVSDKObject* answer : answers) EXPECT_EQ(answer, answers[0]) << each.name;
  }
  corvanta::testing::removeTree(dir);
}

}  // namespace

// What the library's threads reach stays usable to the very end of the process's exit. An exit
// handler registered before the library made any of its process-wide objects runs after every
// handler the library (or the C++ runtime, for its statics) registered; from there it has a pool
// thread use each object again and expects the same answers as before the exit began.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "CVSDK/CVSDK.h"
#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/core/di/auth_use_cases_factory.h"
#include "corvanta/core/di/core_module.h"
#include "corvanta/core/di/data_store_use_cases_factory.h"
#include "corvanta/core/di/global_context.h"
#include "corvanta/core/di/user_use_cases_factory.h"
#include "corvanta/core/log/logging.h"
#include "corvanta/core/no_destroy.h"
#include "corvanta/data/core/json/json.h"
#include "corvanta/database/corvanta_database_queries.h"
#include "corvanta/models/local/local_type.h"
#include "corvanta/models/remote/user/remote_type.h"
#include "corvanta/models/remote/user/user_response.h"
#include "corvanta/platform/crashlytics/crashlytics.h"
#include "corvanta/ui/validators/email_validator.h"
#include "tests/support/peer_process.h"

namespace corvanta {
namespace {

std::string address(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

struct Probe {
  const char* name;
  std::function<std::string()> use;
};

// One use of each kind of process-wide object a pool thread or the transport thread reaches.
const std::vector<Probe>& probes() {
  static const NoDestroy<std::vector<Probe>> list(std::vector<Probe>{
      {"enumeration entries",
       [] { return LocalType::valueOf("PREMIUM").toString() + " of " + std::to_string(RemoteType::entries().size()); }},
      {"statement texts",
       [] { return CorvantaDatabaseQueries::getProfileSql() + CorvantaDatabaseQueries::insertProfileSql(); }},
      {"JSON codec and serializers",
       [] {
         const auto& json = json::sdkJson();
         return json.encode(json.decode<UserResponse>(
             R"({"post_url":{"fields":{"AWSAccessKeyId":"k","key":"profile/p.jpg","policy":"cA==","signature":"cw=="},)"
             R"("url":"http://127.0.0.1/upload"},"read_url":"http://127.0.0.1/picture/p",)"
             R"("user":{"email":"ada@example.com","enable_notifications":true,"id":7,"name":"Ada",)"
             R"("profile_picture":"","user_type":"premium"}})"));
       }},
      {"logger list", [] { return std::to_string(Logging::loggers()->size()); }},
      {"breadcrumb log",
       [] {
         Crashlytics::crashlytics().log("a breadcrumb left while the process exits");
         return Crashlytics::crashlytics().logs().back();
       }},
      {"container, modules and factories",
       [] {
         return address(&GlobalContext::get()) + address(AuthUseCasesFactory::shared().tokenUseCase().get()) +
                address(UserUseCasesFactory::shared().userInfoUseCase().get()) +
                address(DataStoreUseCasesFactory::shared().preferencesUseCase().get());
       }},
      {"host classes and objects",
       [] {
         CVSDKObject* text = CVSDKString_initWithUTF8String("a text");
         std::string answer = std::string(CVSDKBase_description(text)) +
                              (CVSDKBase_isKindOfClass(text, CVSDKString_class()) ? " is a string" : " is not");
         CVSDKBase_release(text);
         return answer;
       }},
      {"validators",
       [] {
         EmailValidator("ada@example.com").validate();
         return std::string("valid");
       }},
      {"timers", [] {
         runBlocking(delay(std::chrono::milliseconds(1)));
         return std::string("woke");
       }}});
  return *list;
}

// Every probe's answer, each run on a pool thread as the library's own work runs.
std::vector<std::string> answersOnAPoolThread() {
  std::promise<std::vector<std::string>> answers;
  Dispatchers::defaultDispatcher()->post([&answers] {
    std::vector<std::string> out;
    for (const auto& probe : probes()) out.push_back(probe.use());
    answers.set_value(std::move(out));
  });
  return answers.get_future().get();
}

NoDestroy<std::vector<std::string>> before;

void checkAtTheVeryEnd() {
  const auto after = answersOnAPoolThread();
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] != (*before)[i]) {
      std::fprintf(stderr, "%s answered \"%s\" at exit, \"%s\" before\n", probes()[i].name, after[i].c_str(),
                   (*before)[i].c_str());
      std::_Exit(3);
    }
  }
}

void useTheLibraryThenExit(const std::string& dir) {
  std::atexit(checkAtTheVeryEnd);  // first: so it runs last
  ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  ::setenv("XDG_DOCUMENTS_DIR", (dir + "/documents").c_str(), 1);
  GlobalContext::startContainer([] { return appModules(); });
  *before = answersOnAPoolThread();
  std::exit(0);
}

TEST(ExitHandlers, LeaveEverythingThePoolsReachUsable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no library object made yet
  const char* base = std::getenv("CORVANTA_TEST_TMP");
  const std::string dir = std::string(base && *base ? base : "/tmp") + "/exit-handlers";
  EXPECT_EXIT(useTheLibraryThenExit(dir), ::testing::ExitedWithCode(0), "");
  testing::removeTree(dir);
}

}  // namespace
}  // namespace corvanta

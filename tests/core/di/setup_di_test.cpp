/*
 * Tests the process-wide start of the container through SetupDi and GlobalContext. Each body runs
 * in a fresh process via inFreshProcess, because a started container is never stopped. Before
 * initContainer, every read throws ContainerNotStartedException. The first initContainer loads the
 * application's modules without building any object or writing output, and any later call throws
 * ContainerAlreadyStartedException and leaves the running container unchanged. The store test
 * points the user directories at a temporary folder before starting, so building the stores writes
 * only there.
 */
#include "corvanta/core/di/setup_di.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/di/container_errors.h"
#include "corvanta/core/di/core_module.h"
#include "corvanta/core/di/dispatcher_type.h"
#include "corvanta/core/di/global_context.h"
#include "corvanta/data/core/database/sql_driver.h"
#include "corvanta/data/core/datastore/data_store_api.h"
#include "corvanta/data/core/datastore/data_store_setup.h"
#include "corvanta/database/corvanta_database.h"
#include "fresh_process.h"
#include "temporary_user_directories.h"

namespace corvanta {
namespace {

using corvanta::testing::inFreshProcess;
using corvanta::testing::useTemporaryUserDirectories;

// Sums the holders over all the modules, to compare with the container's definitionCount.
std::size_t definitionsIn(const std::vector<std::shared_ptr<const Module>>& modules) {
  std::size_t n = 0;
  for (const auto& m : modules) n += m->holders().size();
  return n;
}

TEST(SetupDi, BeforeTheStartEveryLookUpIsNotStarted) {
  inFreshProcess([] {
    EXPECT_THROW(SetupDi::shared().getContainer(), ContainerNotStartedException);
    EXPECT_THROW(GlobalContext::get(), ContainerNotStartedException);
    // Making the module lists starts nothing.
    appModules();
    EXPECT_EQ(GlobalContext::getOrNull(), nullptr);
    try {
      SetupDi::shared().getContainer();
    } catch (const ContainerNotStartedException& e) {
      // toString joins a type prefix and the message.
      EXPECT_EQ(e.toString(),
                "com.ostrelvane.corvanta.sdk.core.di.ContainerNotStartedException: "
                "The object container has not been started");
    }
  });
}

// Counts holders that hold an object. A new list shares six modules with the loaded one; only its
// platform module is a new object.
std::size_t builtIn(const std::vector<std::shared_ptr<const Module>>& modules) {
  std::size_t n = 0;
  for (const auto& m : modules) {
    for (const auto& h : m->holders()) n += h->isCreated() ? 1 : 0;
  }
  return n;
}

TEST(SetupDi, StartLoadsTheSevenModulesBuildsNothingAndLogsNothing) {
  inFreshProcess([] {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    SetupDi::shared().initContainer();
    Container& container = SetupDi::shared().getContainer();
    // Counted right after the start, before any lookup.
    const std::size_t builtAtStart = builtIn(appModules());
    const auto io = container.get<Dispatcher>(qualifierOf(DispatcherType::IO));
    EXPECT_EQ(container.get<Dispatcher>(qualifierOf(DispatcherType::IO)), io);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out + err, "") << "the container writes no log";

    EXPECT_EQ(builtAtStart, 0u);
    // The two gets built only the IO dispatcher's holder.
    EXPECT_EQ(builtIn(appModules()), 1u) << "only the dispatcher asked for";
    EXPECT_EQ(&GlobalContext::get(), &container);
    EXPECT_EQ(&SetupDi::shared().getContainer(), &container);
    // The count equals the holders summed over the seven modules, so no two modules define the
    // same key; a repeated key would have replaced the earlier definition and lowered the count.
    EXPECT_EQ(container.definitionCount(), definitionsIn(appModules()));
  });
}

TEST(SetupDi, SecondStartIsAlreadyStartedAndChangesNothing) {
  inFreshProcess([] {
    SetupDi::shared().initContainer();
    Container& container = SetupDi::shared().getContainer();
    const auto count = container.definitionCount();
    const auto io = container.get<Dispatcher>(qualifierOf(DispatcherType::IO));

    try {
      SetupDi::shared().initContainer();
      // Reached only if the second start returned instead of throwing.
      ADD_FAILURE() << "a second start succeeded";
    } catch (const ContainerAlreadyStartedException& e) {
      EXPECT_EQ(e.toString(),
                "com.ostrelvane.corvanta.sdk.core.di.ContainerAlreadyStartedException: "
                "The object container has already been started");
    }
    // Only the list's side effects matter here; it is not loaded.
    appModules();  // a new list changes nothing in the running container either
    EXPECT_EQ(&SetupDi::shared().getContainer(), &container);
    EXPECT_EQ(container.definitionCount(), count);
    EXPECT_EQ(container.get<Dispatcher>(qualifierOf(DispatcherType::IO)), io);
  });
}

TEST(SetupDi, StoresAreBuiltAtTheirFirstLookUpOnce) {
  inFreshProcess([] {
    // Redirects the user directories before the start, so every file the stores make lands under
    // root.
    const std::string root = useTemporaryUserDirectories();
    SetupDi::shared().initContainer();
    Container& container = SetupDi::shared().getContainer();
    EXPECT_FALSE(std::filesystem::exists(root + "/data/databases")) << "the start touches no file";

    const auto database = container.get<CorvantaDatabase>();
    // The first database lookup creates the databases directory under the redirected data home.
    EXPECT_TRUE(std::filesystem::is_directory(root + "/data/databases"));
    EXPECT_EQ(container.get<CorvantaDatabase>(), database);
    EXPECT_NE(container.get<SqlDriver>(), nullptr);

    const auto api = container.get<DataStoreApi>();
    EXPECT_EQ(container.get<DataStoreApi>(), api);
    // The container's PreferencesStore is the same object createDataStore returns.
    EXPECT_EQ(container.get<PreferencesStore>(), createDataStore()) << "the one store of the process";
    EXPECT_FALSE(std::filesystem::exists(root + "/documents/corvanta.preferences_pb"))
        << "the store reads its file only when first asked";
    std::filesystem::remove_all(root);
  });
}

// The latch releases all eight threads together. Exactly one start succeeds and the other seven
// are refused, and every thread, refused or not, then reads a loaded container.
TEST(SetupDiConcurrency, StartsAtOnceAreServedOneAfterTheOther) {
  inFreshProcess([] {
    constexpr int kThreads = 8;
    std::latch go(kThreads);
    std::atomic<int> started{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&] {
        go.arrive_and_wait();
        try {
          SetupDi::shared().initContainer();
          started.fetch_add(1);
        } catch (const ContainerAlreadyStartedException&) {
          refused.fetch_add(1);
        }
        // Whoever returns from a start sees the loaded container.
        EXPECT_NE(GlobalContext::get().get<Dispatcher>(qualifierOf(DispatcherType::IO)), nullptr);
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(started.load(), 1);
    EXPECT_EQ(refused.load(), kThreads - 1);
  });
}

}  // namespace
}  // namespace corvanta

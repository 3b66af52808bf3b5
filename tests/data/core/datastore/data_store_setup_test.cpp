/*
 * Checks that getDataStore creates a single process-wide PreferencesStore even when four threads
 * ask for it at once. It also checks that the path producer is not run while the store is created.
 * Only the store's later save and read run it, once, and producers passed on later calls are never
 * run. A parameterised test feeds documentsPreferencesPath a fake environment lookup. An absolute
 * XDG_DOCUMENTS_DIR is used directly, otherwise an absolute HOME plus Documents, and when neither
 * qualifies it throws IllegalArgumentException with a fixed message.
 */
#include "corvanta/data/core/datastore/data_store_setup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/data/core/datastore/data_store_api_impl.h"
#include "data/core/database/temp_home.h"

namespace corvanta {
namespace {

// The one test of this program that makes the process's store.
TEST(DataStoreSetupTest, FirstCallMakesTheOneStoreAndLaterProducersAreNeverCalled) {
  testing::TempHome home;
  const std::string path = home / "Documents/corvanta.preferences_pb";
  std::atomic<int> firstCalls{0};
  std::atomic<int> laterCalls{0};

  // One slot per thread, and each thread writes only its own index, so the vector needs no lock;
  // the joins below order those writes before the checks read them.
  std::vector<std::shared_ptr<PreferencesStore>> stores(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < stores.size(); ++i) {
    threads.emplace_back([&, i] {
      // All four producers increment the same counter, so whichever thread's call wins, firstCalls
      // counts how often the kept producer runs.
      stores[i] = getDataStore([&] {
        ++firstCalls;
        return path;
      });
    });
  }
  for (auto& t : threads) t.join();
  // These compare shared_ptr values, so equality here means the very same store object, not equal
  // contents.
  for (const auto& store : stores) EXPECT_EQ(store, stores[0]);
  EXPECT_EQ(firstCalls, 0);  // making the store produces no path

  // The store already exists, so this producer must be dropped; laterCalls staying at 0 below
  // proves it never ran.
  auto again = getDataStore([&] {
    ++laterCalls;
    return std::string("/elsewhere/other.preferences_pb");
  });
  EXPECT_EQ(again, stores[0]);
  EXPECT_EQ(createDataStore(), stores[0]);

  DataStoreApiImpl api(again);
  runBlocking(api.save(AppInfo(false, "t", LocalType::PREMIUM)));
  EXPECT_EQ(runBlocking(api.settings().first()), AppInfo(false, "t", LocalType::PREMIUM));
  // Only after a save and a read has the kept producer run, and just once across both operations.
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(laterCalls, 0);
  EXPECT_TRUE(std::filesystem::exists(path));
}

struct DocumentsCase {
  const char* name;
  std::map<std::string, std::string> environment;
  const char* path;  // null when there is no Documents directory
};

class DocumentsPathTest : public ::testing::TestWithParam<DocumentsCase> {};

TEST_P(DocumentsPathTest, FollowsXdgThenHome) {
  // Stands in for the process environment: a name absent from the case's map reads as unset, that
  // is nullopt.
  const auto env = [&](const char* name) -> std::optional<std::string> {
    auto it = GetParam().environment.find(name);
    if (it == GetParam().environment.end()) return std::nullopt;
    return it->second;
  };
  // A null expected path marks a case where no directory qualifies, so the call must throw instead
  // of returning.
  if (GetParam().path != nullptr) {
    EXPECT_EQ(documentsPreferencesPath(env), GetParam().path);
    return;
  }
  try {
    documentsPreferencesPath(env);
    FAIL();
  } catch (const IllegalArgumentException& e) {
    EXPECT_EQ(e.message(), "No directory for the settings file: XDG_DOCUMENTS_DIR or HOME must be set to an "
                           "absolute path (it is kept in $XDG_DOCUMENTS_DIR, else in $HOME/Documents), and neither is");
  }
}

// RelativeXdgIgnored shows that a relative XDG value falls through to HOME, and that a trailing
// slash on HOME still gives one separator. RelativeHome shows that a relative HOME is refused just
// like a missing one.
INSTANTIATE_TEST_SUITE_P(
    Environments, DocumentsPathTest,
    ::testing::Values(
        DocumentsCase{"Xdg", {{"XDG_DOCUMENTS_DIR", "/data/docs"}, {"HOME", "/home/u"}},
                      "/data/docs/corvanta.preferences_pb"},
        DocumentsCase{"Home", {{"HOME", "/home/u"}}, "/home/u/Documents/corvanta.preferences_pb"},
        DocumentsCase{"RelativeXdgIgnored", {{"XDG_DOCUMENTS_DIR", "docs"}, {"HOME", "/home/u/"}},
                      "/home/u/Documents/corvanta.preferences_pb"},
        DocumentsCase{"Nothing", {}, nullptr}, DocumentsCase{"RelativeHome", {{"HOME", "home"}}, nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace corvanta

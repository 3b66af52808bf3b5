/*
 * Stress-tests PreferenceDataStore under concurrent edits. Eight coroutines on the io dispatcher
 * each write their own int key five times through edit, while a FlowProbe collects the store's
 * data flow. Once every job has finished without error, the file on disk must hold all eight keys
 * at their last value. The probe's latest item must eventually equal that same content.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "corvanta/data/core/datastore/preferences_serializer.h"
#include "corvanta/data/core/datastore/preferences_store.h"
#include "data/core/database/temp_home.h"
#include "data/core/datastore/store_test_support.h"

namespace corvanta {
namespace {

// Each edit is awaited before the next begins, so one coroutine's writes reach the store in order
// and its key ends at count - 1.
Task<void> editRepeatedly(std::shared_ptr<PreferencesStore> store, std::string key, int count) {
  for (int i = 0; i < count; ++i) {
    std::function<void(MutablePreferences&)> change = [key, i](MutablePreferences& p) {
      p.set(intKey(key), std::int32_t{i});
    };
    Task<Preferences> editing = edit(store, std::move(change));
    co_await std::move(editing);
  }
}

// Edits from many threads at once each read the file as the previous edit left it, so none is
// lost; a collector running meanwhile ends on the final content.
TEST(PreferencesStoreConcurrency, ConcurrentEditsLoseNoKey) {
  testing::TempHome home;
  const std::string path = home / "Documents/corvanta.preferences_pb";
  auto store = std::make_shared<PreferenceDataStore>([path] { return path; });
  testing::FlowProbe<Preferences> probe(store->data());

  constexpr int kThreads = 8;
  constexpr int kEditsEach = 5;
  std::vector<std::shared_ptr<Job>> jobs;
  for (int t = 0; t < kThreads; ++t) {
    jobs.push_back(launch(Dispatchers::io(), editRepeatedly(store, "k" + std::to_string(t), kEditsEach)));
  }
  for (auto& job : jobs) {
    ASSERT_TRUE(testing::eventuallyTrue([&] { return job->isCompleted(); }));
    EXPECT_EQ(job->completionError(), nullptr);
  }

  const Preferences onDisk = decodePreferences(testing::readBytes(path));
  ASSERT_EQ(onDisk.size(), static_cast<std::size_t>(kThreads));
  // The last loop index is kEditsEach - 1, so with five edits each key must read 4.
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(onDisk.get(intKey("k" + std::to_string(t))), kEditsEach - 1);

  ASSERT_TRUE(testing::eventuallyTrue([&] {
    auto items = probe.items();
    return !items.empty() && items.back() == onDisk;
  }));
}

}  // namespace
}  // namespace corvanta

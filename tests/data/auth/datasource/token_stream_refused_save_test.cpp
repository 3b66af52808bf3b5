// The token stream's conditional save, when the settings move on and come back before the stream
// hands the newer settings on: the step whose save was refused must still end with its token.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/data/auth/datasource/auth_data_source_impl.h"
#include "corvanta/data/core/datastore/data_store_api_impl.h"
#include "corvanta/data/core/datastore/preferences_store.h"
#include "data/auth/datasource/fake_auth_api.h"
#include "data/core/database/temp_home.h"
#include "data/core/datastore/store_test_support.h"
#include "tests/core/coroutines/runtime_test_support.h"

namespace corvanta {
namespace {

using namespace std::chrono_literals;

// A settings stream that compares settings by value, as a state held as AppInfo would (the
// interface promises the latest settings to a slow collector, not a repeat of the ones it last
// handed on); after the first item it waits for the test before it takes the next, as a busy
// collector would, so a change and its undoing in that time give no item at all. Counts the
// conditional saves that were refused.
class BusySettingsCollector final : public DataStoreApi {
 public:
  explicit BusySettingsCollector(std::shared_ptr<DataStoreApi> inner) : inner_(std::move(inner)) {}

  void letGo() { gate_.open(); }
  int refusedSaves() const { return refused_->load(); }

  Flow<AppInfo> settings() const override {
    auto inner = inner_;
    auto* gate = &gate_;
    return Flow<AppInfo>([inner, gate](FlowCollector<AppInfo> out) { return handOn(inner, gate, out); });
  }
  Task<void> save(AppInfo settings) override { return inner_->save(std::move(settings)); }
  Task<bool> saveIfCurrent(AppInfo expected, AppInfo settings) override {
    return countRefusal(inner_->saveIfCurrent(std::move(expected), std::move(settings)), refused_);
  }

 private:
  static Task<void> handOnThenWait(FlowCollector<AppInfo> out, AppInfo item, testing::Gate* gate,
                                   std::shared_ptr<std::optional<AppInfo>> last) {
    if (*last == item) co_return;
    *last = item;
    co_await out.emit(std::move(item));
    co_await gate->wait();
  }
  static Task<void> handOn(std::shared_ptr<DataStoreApi> inner, testing::Gate* gate, FlowCollector<AppInfo> out) {
    auto last = std::make_shared<std::optional<AppInfo>>();
    auto each = [out, gate, last](AppInfo item) { return handOnThenWait(out, std::move(item), gate, last); };
    co_await inner->settings().collect(each);
  }
  static Task<bool> countRefusal(Task<bool> saving, std::shared_ptr<std::atomic<int>> refused) {
    const bool saved = co_await std::move(saving);
    if (!saved) ++*refused;
    co_return saved;
  }

  std::shared_ptr<DataStoreApi> inner_;
  mutable testing::Gate gate_;
  std::shared_ptr<std::atomic<int>> refused_ = std::make_shared<std::atomic<int>>(0);
};

TEST(TokenStreamRefusedSave, SettingsThatComeBackBeforeTheStreamMovesOnStillGiveTheToken) {
  testing::TempHome home;
  auto inner = std::make_shared<DataStoreApiImpl>(
      std::make_shared<PreferenceDataStore>([p = home / "Documents/corvanta.preferences_pb"] { return p; }));
  auto settings = std::make_shared<BusySettingsCollector>(inner);
  auto authApi = std::make_shared<testing::FakeAuthApi>();
  authApi->setRefreshPause(500ms);  // the step for A is still fetching while the file changes
  AuthDataSourceImpl source(authApi, settings);

  const AppInfo a(false, "token-a", LocalType::REGULAR);
  runBlocking(inner->save(a));
  testing::FlowProbe<std::string> probe(source.token());
  // The settings change only once the step for A is fetching, however late the collection starts.
  ASSERT_TRUE(testing::eventuallyTrue([&] { return authApi->refreshes() == 1; }));

  runBlocking(inner->save(AppInfo(false, "token-b", LocalType::REGULAR)));  // A -> B
  ASSERT_TRUE(testing::eventuallyTrue([&] { return settings->refusedSaves() == 1; }));
  runBlocking(inner->save(a));  // B -> A: the stream has nothing new to hand on
  settings->letGo();

  EXPECT_EQ(probe.awaitItems(1, 3000ms), std::vector<std::string>{"token-a"});
  EXPECT_EQ(runBlocking(inner->settings().first()), a);
}

}  // namespace
}  // namespace corvanta

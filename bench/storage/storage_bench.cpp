// The two local stores against the bare system calls they stand on, side by side in one run:
//  (a) a cached profile read through getProfileSingle beside a bare prepared sqlite3_step of the
//      same SELECT on a connection of its own; goal: ratio <= 1.3;
//  (b) a DataStoreApi::save that changes the file beside writing the same bytes to a scratch file
//      and renaming it with bare system calls (open, write, fsync, close, rename), alternating in
//      one loop; goal <= 1.5;
//  (c) memory per collector with 10,000 settings streams collected at once; goal < 4 KiB each.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/goal_report.h"
#include "corvanta/core/coroutines/dispatchers.h"
#include "corvanta/core/coroutines/job.h"
#include "corvanta/core/coroutines/launch.h"
#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/data/core/datastore/data_store_api_impl.h"
#include "corvanta/data/core/datastore/preferences_serializer.h"
#include "corvanta/database/corvanta_database.h"
#include "corvanta/database/database_driver_factory.h"

namespace {

using namespace corvanta;

// A scratch home for the run, removed at exit.
const std::string& scratchHome() {
  static const std::string home = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "storage-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratchHome(), ec);
    });
    return pattern;
  }();
  return home;
}

EnvironmentLookup benchEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "HOME") return scratchHome();
    return std::nullopt;
  };
}

std::shared_ptr<CorvantaDatabase> profileDatabase() {
  static const auto database = [] {
    auto db = CorvantaDatabase::invoke(DatabaseDriverFactory::createDriver(benchEnvironment()),
                                       Profile::Adapter(std::make_shared<TypeColumnAdapter>()));
    db->corvantaDatabaseQueries()->insertProfile("ann.example@example.com", "Ann Example", true,
                                                 "users/6f1c/profile-picture.jpg", "fcm:APA91bHPRgkF3JUikC4",
                                                 LocalType::PREMIUM);
    return db;
  }();
  return database;
}

// ---- (a) cached profile read ------------------------------------------------------------------

void BM_ProfileReadThroughQueries(benchmark::State& state) {
  auto queries = profileDatabase()->corvantaDatabaseQueries();
  for (auto _ : state) {
    Profile profile = queries->getProfileSingle()->executeAsOne();
    benchmark::DoNotOptimize(profile);
  }
}
BENCHMARK(BM_ProfileReadThroughQueries);

void BM_ProfileReadBareSqlite(benchmark::State& state) {
  profileDatabase();
  const std::string path = scratchHome() + "/.local/share/databases/corvanta.db";
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v3(db, "SELECT * FROM Profile LIMIT 1", -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  auto text = [&](int i) -> std::optional<std::string> {
    if (sqlite3_column_type(stmt, i) == SQLITE_NULL) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
  };
  for (auto _ : state) {
    if (sqlite3_step(stmt) != SQLITE_ROW) state.SkipWithError("no row");
    // The same six values the row mapper builds.
    Profile profile(*text(0), text(1), sqlite3_column_int64(stmt, 2) == 1, text(3), text(4),
                    *text(5) == "PREMIUM" ? LocalType::PREMIUM : LocalType::REGULAR);
    benchmark::DoNotOptimize(profile);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_close_v2(db);
}
BENCHMARK(BM_ProfileReadBareSqlite);

// ---- (b) a changing save ----------------------------------------------------------------------

std::string preferencesPath(const std::string& name) { return scratchHome() + "/Documents/" + name; }

// The disk's flush time varies a lot from one moment to the next, so the two sides alternate
// within one loop and each side's time is summed separately: both see the same disk.
void bareSave(const std::string& path, const std::string& bytes) {
  const std::string scratch = path + ".tmp";
  const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0) {
    std::abort();
  }
  ::close(fd);
  ::rename(scratch.c_str(), path.c_str());
}

void BM_SaveSideBySide(benchmark::State& state) {
  const std::string path = preferencesPath("corvanta.preferences_pb");
  const std::string barePath = preferencesPath("bare.preferences_pb");
  auto store = std::make_shared<PreferenceDataStore>([path] { return path; });
  DataStoreApiImpl api(store);
  std::int64_t i = 0;
  double storeSeconds = 0;
  double bareSeconds = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    // Every save changes the token, so every save writes.
    const AppInfo settings(false, "token-" + std::to_string(i++ % 2), LocalType::PREMIUM);
    const auto t0 = Clock::now();
    runBlocking(api.save(settings));
    const auto t1 = Clock::now();
    MutablePreferences content;
    content.set(booleanKey("isFirstTime"), false);
    content.set(stringKey("token"), *settings.token());
    content.set(stringKey("type"), std::string("PREMIUM"));
    bareSave(barePath, encodePreferences(content.toPreferences()));
    const auto t2 = Clock::now();
    storeSeconds += std::chrono::duration<double>(t1 - t0).count();
    bareSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["store_us"] = storeSeconds / n * 1e6;
  state.counters["bare_us"] = bareSeconds / n * 1e6;
  state.counters["save_ratio"] = bareSeconds > 0 ? storeSeconds / bareSeconds : 0;
}
BENCHMARK(BM_SaveSideBySide)->UseRealTime();

// ---- (c) memory per settings collector --------------------------------------------------------

std::size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

Task<void> collectSettings(Flow<AppInfo> settings, std::shared_ptr<std::atomic<int>> received) {
  auto count = [received](const AppInfo&) { ++*received; };
  Task<void> collecting = settings.collect(std::move(count));
  co_await std::move(collecting);
}

void BM_SettingsCollectorsMemory(benchmark::State& state) {
  const auto collectors = static_cast<int>(state.range(0));
  const std::string path = preferencesPath("collectors.preferences_pb");
  auto store = std::make_shared<PreferenceDataStore>([path] { return path; });
  DataStoreApiImpl api(store);
  runBlocking(api.save(AppInfo(false, "t", LocalType::REGULAR)));
  runBlocking(api.settings().first());  // the content is in memory: collectors share it
  for (auto _ : state) {
    auto received = std::make_shared<std::atomic<int>>(0);
    std::vector<std::shared_ptr<Job>> jobs;
    jobs.reserve(static_cast<std::size_t>(collectors));
    const std::size_t before = residentBytes();
    for (int i = 0; i < collectors; ++i) {
      jobs.push_back(launch(Dispatchers::defaultDispatcher(), collectSettings(api.settings(), received)));
    }
    while (received->load() < collectors) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::size_t after = residentBytes();
    state.counters["bytes_per_collector"] =
        static_cast<double>(after > before ? after - before : 0) / static_cast<double>(collectors);
    for (auto& job : jobs) job->cancel();
    for (auto& job : jobs) {
      while (!job->isCompleted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}
BENCHMARK(BM_SettingsCollectorsMemory)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  corvanta::bench::GoalReporter reporter;
  if (!corvanta::bench::run(argc, argv, reporter)) return 1;
  reporter.ratioGoal("getProfileSingle / bare sqlite3_step", "BM_ProfileReadThroughQueries",
                     "BM_ProfileReadBareSqlite", 1.3);
  // The save and its bare counterpart alternate inside one loop: each repetition gives a ratio.
  if (auto save = reporter.counter("BM_SaveSideBySide/real_time", "save_ratio")) {
    corvanta::bench::GoalReporter::valueGoal("DataStoreApi::save / bare write+rename", *save, 1.5, "");
  }
  if (auto memory = reporter.counter("BM_SettingsCollectorsMemory/10000/iterations:1/real_time", "bytes_per_collector")) {
    corvanta::bench::GoalReporter::valueGoal("resident memory per settings collector", *memory, 4096, "bytes");
  }
  return 0;
}

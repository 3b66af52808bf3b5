/*
 * Drives DataStoreApiImpl over a real preferences file in a per-test temporary home, through a
 * TestFileSystem that counts writes and can fail or intercept the next one. Each test writes
 * through save() and reads through settings().first(), and many also decode the file directly, so
 * both the in-memory state and the stored bytes are checked. The cases cover defaults when there
 * is no file, the exact bytes and permissions of a save, how the settings stream emits and
 * conflates, conditional saves, damaged files and failed writes. They also cover the scratch file
 * and planted links, outside edits, and the rules the store applies to the path it is given.
 */
#include "corvanta/data/core/datastore/data_store_api_impl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/data/core/datastore/datastore_errors.h"
#include "corvanta/data/core/datastore/preferences_serializer.h"
#include "data/core/database/temp_home.h"
#include "data/core/datastore/protobuf_peer.h"
#include "data/core/datastore/store_test_support.h"

namespace corvanta {
namespace {

using namespace std::string_literals;
using testing::TestFileSystem;
using namespace std::chrono_literals;

// What the settings read as when there is no file or it is empty: first time, no token, REGULAR.
const AppInfo kDefaults(true, std::nullopt, LocalType::REGULAR);

// The bytes of a file holding isFirstTime and type, in that order.
std::string fileOf(bool isFirstTime, const std::string& type) {
  // The length bytes are computed from type.size(), so one helper serves both REGULAR and PREMIUM.
  return "\x0A\x11\x0A\x0BisFirstTime\x12\x02\x08"s + (isFirstTime ? '\x01' : '\x00') + "\x0A"s +
         static_cast<char>(type.size() + 10) + "\x0A\x04type\x12"s + static_cast<char>(type.size() + 2) + "\x2A"s +
         static_cast<char>(type.size()) + type;
}

class DataStoreApiTest : public ::testing::Test {
 protected:
  // Takes the stream's current item; if the stream fails, the error propagates out of runBlocking.
  AppInfo current() { return runBlocking(api->settings().first()); }
  void save(const AppInfo& settings) { runBlocking(api->save(settings)); }
  std::string fileBytes() const { return testing::readBytes(path); }
  void putFile(const std::string& bytes) {
    // The store is not asked to make Documents here, so the directory is created before planting a
    // file.
    std::filesystem::create_directories(home / "Documents");
    testing::writeBytes(path, bytes);
  }
  // The error message the settings stream ends with, or "" when it gives an item.
  std::string streamFailure() {
    try {
      current();
      return "";
    } catch (const Throwable& e) {
      // toString gives the qualified class name and then the message, which is the form of the
      // expected strings below.
      return e.toString();
    }
  }
  std::string saveFailure(const AppInfo& settings) {
    try {
      save(settings);
      return "";
    } catch (const Throwable& e) {
      return e.toString();
    }
  }

  testing::TempHome home;
  // Members initialise in order: home exists before path is formed, and path and fileSystem exist
  // before the store uses them.
  std::string path = home / "Documents/corvanta.preferences_pb";
  std::shared_ptr<TestFileSystem> fileSystem = std::make_shared<TestFileSystem>();
  // The producer captures a copy of path, and this store is shared by every read and save in the
  // test.
  std::shared_ptr<PreferenceDataStore> store =
      std::make_shared<PreferenceDataStore>([p = path] { return p; }, fileSystem);
  std::shared_ptr<DataStoreApi> api = std::make_shared<DataStoreApiImpl>(store);
};

TEST_F(DataStoreApiTest, WithoutFileSettingsAreDefaultsAndNothingIsCreated) {
  EXPECT_EQ(current(), kDefaults);
  // A read alone creates no directory.
  EXPECT_FALSE(std::filesystem::exists(home / "Documents"));
}

TEST_F(DataStoreApiTest, SaveWritesExactBytesOwnerOnlyAndLeavesNoScratchFile) {
  const AppInfo saved(false, std::nullopt, LocalType::PREMIUM);
  save(saved);
  EXPECT_EQ(fileBytes(), fileOf(false, "PREMIUM"));
  EXPECT_EQ(testing::ProtobufPeer().decodeToText(fileBytes()),
            "preferences { key: \"isFirstTime\" value { boolean: false } } "
            "preferences { key: \"type\" value { string: \"PREMIUM\" } } ");
  // The file is owner read/write only and its directory owner only.
  EXPECT_EQ(testing::modeOf(path), 0600u);
  EXPECT_EQ(testing::modeOf(home / "Documents"), 0700u);
  // The save writes to path + ".tmp" and renames it, so no scratch file remains afterwards.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  EXPECT_EQ(current(), saved);
}

TEST_F(DataStoreApiTest, StreamGivesCurrentThenOneItemPerChangingSave) {
  testing::FlowProbe<AppInfo> probe(api->settings());
  ASSERT_EQ(probe.awaitItems(1).size(), 1u);
  const AppInfo first(false, "t1", LocalType::REGULAR);
  const AppInfo second(false, "t2", LocalType::PREMIUM);
  save(first);
  save(first);  // changes nothing: no write, no item
  save(second);
  // Three items: defaults, then first, then second. Two writes because the repeated save was
  // skipped.
  EXPECT_EQ(probe.awaitItems(3), (std::vector<AppInfo>{kDefaults, first, second}));
  EXPECT_EQ(fileSystem->writes(), 2);
  // Waits, then checks that no late duplicate item arrives.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(probe.items().size(), 3u);
}

TEST_F(DataStoreApiTest, SlowCollectorGetsOnlyTheNewestSettings) {
  // holdFirst keeps the collector busy on its first item while three saves land; after release
  // only the newest, "c", is delivered and "a" and "b" are dropped.
  testing::FlowProbe<AppInfo> probe(api->settings(), /*holdFirst=*/true);
  ASSERT_EQ(probe.awaitItems(1).size(), 1u);
  save(AppInfo(false, "a", LocalType::REGULAR));
  save(AppInfo(false, "b", LocalType::REGULAR));
  save(AppInfo(false, "c", LocalType::PREMIUM));
  probe.release();
  EXPECT_EQ(probe.awaitItems(2), (std::vector<AppInfo>{kDefaults, AppInfo(false, "c", LocalType::PREMIUM)}));
}

TEST_F(DataStoreApiTest, AbsentTokenKeepsTheStoredToken) {
  save(AppInfo(true, "token-1", LocalType::REGULAR));
  // An absent token in a save means "leave it as stored", not "erase it".
  save(AppInfo(false, std::nullopt, LocalType::PREMIUM));
  EXPECT_EQ(current(), AppInfo(false, "token-1", LocalType::PREMIUM));
  // Decoding the file proves the kept token was persisted and is not just cached in memory.
  EXPECT_EQ(decodePreferences(fileBytes()).get(stringKey("token")), "token-1");
}

TEST_F(DataStoreApiTest, ConditionalSaveWritesOnlyWhileTheFileHoldsTheExpectedSettings) {
  const AppInfo read(false, "old", LocalType::PREMIUM);
  save(read);
  const int writesBefore = fileSystem->writes();
  // Still current: saved.
  EXPECT_TRUE(runBlocking(api->saveIfCurrent(read, read.copy(false, "mine", LocalType::PREMIUM))));
  EXPECT_EQ(current(), AppInfo(false, "mine", LocalType::PREMIUM));
  // Stale: a newer save came between the read and this save; the file keeps the newer one.
  EXPECT_FALSE(runBlocking(api->saveIfCurrent(read, read.copy(false, "old", LocalType::PREMIUM))));
  EXPECT_EQ(current(), AppInfo(false, "mine", LocalType::PREMIUM));
  // The stale attempt wrote nothing.
  EXPECT_EQ(fileSystem->writes(), writesBefore + 1);
  // Defaults read from a missing file are current until something is written.
  std::filesystem::remove(path);
  // A new store has no cached state, so it compares the expected value against defaults read from
  // a file that no longer exists.
  auto fresh = std::make_shared<DataStoreApiImpl>(
      std::make_shared<PreferenceDataStore>([p = path] { return p; }, fileSystem));
  EXPECT_TRUE(runBlocking(fresh->saveIfCurrent(kDefaults, AppInfo(true, "t", LocalType::REGULAR))));
  EXPECT_EQ(decodePreferences(fileBytes()).get(stringKey("token")), "t");
}

TEST_F(DataStoreApiTest, UnknownTypeNameFailsTheStreamUntilASaveMendsIt) {
  putFile(testing::ProtobufPeer().encodeFromText(R"(preferences { key: "type" value { string: "regular" } })"));
  // Enum names are matched exactly: lowercase "regular" is rejected and the stream fails.
  EXPECT_EQ(streamFailure(), "com.ostrelvane.corvanta.sdk.core.IllegalArgumentException: Invalid enum value name: regular");
  save(AppInfo(true, std::nullopt, LocalType::REGULAR));
  // Saving overwrites the bad entry, after which reads give the defaults again.
  EXPECT_EQ(current(), kDefaults);
  EXPECT_EQ(decodePreferences(fileBytes()).get(stringKey("type")), "REGULAR");
}

struct DamagedFileCase {
  const char* name;
  std::string bytes;
  const char* failure;  // of the stream and of a save; "" when the file reads as no preferences
};

class DamagedFileTest : public DataStoreApiTest, public ::testing::WithParamInterface<DamagedFileCase> {};

TEST_P(DamagedFileTest, StreamAndSaveFailAndTheFileStays) {
  putFile(GetParam().bytes);
  const std::string failure = GetParam().failure;
  EXPECT_EQ(streamFailure(), failure);
  // A zero-length file reads as defaults, so there is no failing save to check.
  if (failure.empty()) return;
  EXPECT_EQ(saveFailure(AppInfo(false, "t", LocalType::PREMIUM)), failure);
  // The refused save left the damaged file byte for byte.
  EXPECT_EQ(fileBytes(), GetParam().bytes);
  EXPECT_EQ(streamFailure(), failure);  // read again, fails again
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFileTest,
    ::testing::Values(
        DamagedFileCase{"ZeroLength", "", ""},
        DamagedFileCase{"ValueWithoutField", "\x0A\x05\x0A\x01k\x12\x00"s,
                        "com.ostrelvane.corvanta.sdk.data.core.datastore.CorruptionException: Value case is null."},
        DamagedFileCase{"RandomBytes", "\x93\x11\xFF\xFF\x02"s,
                        "com.ostrelvane.corvanta.sdk.data.core.datastore.CorruptionException: Unable to parse "
                        "preferences proto."},
        DamagedFileCase{"BooleanTwo", "\x0A\x11\x0A\x0BisFirstTime\x12\x02\x08\x02"s,
                        "com.ostrelvane.corvanta.sdk.data.core.datastore.CorruptionException: Unable to parse "
                        "preferences proto."}),
    [](const auto& param) { return std::string(param.param.name); });

struct WriteFailureCase {
  const char* name;
  // Where the next write breaks: partway through writing the scratch file, or at the rename over
  // the real file.
  TestFileSystem::Failure failure;
};

class WriteFailureTest : public DataStoreApiTest, public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(WriteFailureTest, FailedSaveKeepsOldFileAndContentAndStoreStaysUsable) {
  const AppInfo old(false, "old-token", LocalType::REGULAR);
  const AppInfo next(false, "new-token", LocalType::PREMIUM);
  save(old);
  const std::string oldBytes = fileBytes();
  testing::FlowProbe<AppInfo> probe(api->settings());
  ASSERT_EQ(probe.awaitItems(1), std::vector<AppInfo>{old});

  fileSystem->failNext(GetParam().failure);
  // Both failure points surface as IOException.
  EXPECT_THROW(save(next), IOException);
  // Neither the file nor the in-memory settings changed, and the scratch file was cleaned up.
  EXPECT_EQ(fileBytes(), oldBytes);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  EXPECT_EQ(current(), old);

  // The store is still usable: the retry succeeds, and the probe sees exactly one new item and
  // none for the failed attempt.
  save(next);
  EXPECT_EQ(probe.awaitItems(2), (std::vector<AppInfo>{old, next}));
  EXPECT_EQ(decodePreferences(fileBytes()).get(stringKey("token")), "new-token");
}

INSTANTIATE_TEST_SUITE_P(Steps, WriteFailureTest,
                         ::testing::Values(WriteFailureCase{"WriteHalfway", TestFileSystem::Failure::WriteHalfway},
                                           WriteFailureCase{"Rename", TestFileSystem::Failure::Rename}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(DataStoreApiTest, StaleScratchFileIsReplaced) {
  // An empty file reads as defaults, so only the stale scratch file stands in the way of the save.
  putFile("");
  testing::writeBytes(path + ".tmp", "left over from a crash");
  save(AppInfo(false, std::nullopt, LocalType::PREMIUM));
  EXPECT_EQ(fileBytes(), fileOf(false, "PREMIUM"));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(DataStoreApiTest, LinkPlantedAtTheScratchPathIsNeverFollowed) {
  struct Case {
    const char* name;
    bool victimExists;  // a link to a file, or a dangling link where a file would be created
  };
  for (const Case c : {Case{"link to a file", true}, Case{"dangling link", false}}) {
    SCOPED_TRACE(c.name);
    const std::string victim = home / (std::string("victim-") + (c.victimExists ? "file" : "dangling"));
    if (c.victimExists) testing::writeBytes(victim, "not yours");
    // The hook runs with the scratch path just before the write, planting a link there as if
    // another process had done it.
    fileSystem->beforeNextWrite([&](const std::string& scratch) { std::filesystem::create_symlink(victim, scratch); });

    const AppInfo saved(false, c.name, LocalType::PREMIUM);
    save(saved);

    if (c.victimExists) {
      // The link target was neither written nor created, so the store did not write through the
      // link.
      EXPECT_EQ(testing::readBytes(victim), "not yours");
    } else {
      EXPECT_FALSE(std::filesystem::exists(victim));
    }
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(decodePreferences(fileBytes()).get(stringKey("token")), c.name);
    EXPECT_EQ(testing::modeOf(path), 0600u);
    // symlink_status looks at the entry itself, so even a dangling link left at the scratch path
    // would be caught.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path + ".tmp")));
  }
}

TEST_F(DataStoreApiTest, OutsideChangesReachTheStreamOnlyThroughTheNextSave) {
  save(AppInfo(false, std::nullopt, LocalType::REGULAR));
  EXPECT_EQ(current(), AppInfo(false, std::nullopt, LocalType::REGULAR));  // now in memory
  testing::writeBytes(path, testing::ProtobufPeer().encodeFromText(
                                R"(preferences { key: "token" value { string: "outside" } })"));
  // The read still answers the value held in memory, not the file's new contents.
  EXPECT_EQ(current(), AppInfo(false, std::nullopt, LocalType::REGULAR));
  // The save starts from the file as it is now, so the outside token survives it.
  save(AppInfo(true, std::nullopt, LocalType::PREMIUM));
  // The save merged onto the outside file: its token survives because this save's token is absent.
  EXPECT_EQ(current(), AppInfo(true, "outside", LocalType::PREMIUM));
}

TEST_F(DataStoreApiTest, EditThatChangesNothingWritesNothing) {
  save(AppInfo(true, std::nullopt, LocalType::REGULAR));
  // Sets the value already stored; the edit still answers the preferences but skips the write.
  const auto result = runBlocking(edit(store, [](MutablePreferences& p) { p.set(booleanKey("isFirstTime"), true); }));
  EXPECT_EQ(result.get(booleanKey("isFirstTime")), true);
  EXPECT_EQ(fileSystem->writes(), 1);
}

// ---- path rules ----------------------------------------------------------------------------------

struct PathCase {
  const char* name;
  std::string path;
  std::string failure;
};

class PathRuleTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathRuleTest, FirstReadAndWriteFailWithThePathMessage) {
  int produced = 0;
  // Counts calls of the path producer to show when the path is asked for.
  auto badStore = std::make_shared<PreferenceDataStore>([&] {
    ++produced;
    return GetParam().path;
  });
  EXPECT_EQ(produced, 0);  // making the store produces nothing
  DataStoreApiImpl badApi(badStore);
  // Reading twice shows that the same failure repeats.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      runBlocking(badApi.settings().first());
      FAIL();
    } catch (const IllegalStateException& e) {
      EXPECT_EQ(e.message(), GetParam().failure);
    }
  }
  try {
    runBlocking(badApi.save(kDefaults));
    FAIL();
  } catch (const IllegalStateException& e) {
    EXPECT_EQ(e.message(), GetParam().failure);
  }
  EXPECT_EQ(produced, 3);  // a failure is not remembered
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathRuleTest,
    ::testing::Values(
        PathCase{"OtherExtension", "/tmp/settings.json",
                 "File extension for file: /tmp/settings.json does not match required extension for Preferences "
                 "file: preferences_pb"},
        PathCase{"Relative", "null/corvanta.preferences_pb",
                 "The preferences store requires an absolute path, but the path producer gave: "
                 "null/corvanta.preferences_pb"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PreferencesPathTest, PathIsProducedOnceNormalisedAndDirectoriesAreMade) {
  testing::TempHome home;
  int produced = 0;
  // "." and ".." segments are normalised away, leaving home/a/Documents/corvanta.preferences_pb.
  const std::string raw = home / "a/./b/../Documents/corvanta.preferences_pb";
  auto store = std::make_shared<PreferenceDataStore>([&] {
    ++produced;
    return raw;
  });
  DataStoreApiImpl api(store);
  EXPECT_EQ(runBlocking(api.settings().first()), kDefaults);
  runBlocking(api.save(AppInfo(false, std::nullopt, LocalType::REGULAR)));
  runBlocking(api.save(AppInfo(true, std::nullopt, LocalType::REGULAR)));
  // Across one read and two saves the producer ran once: a good path is kept, while a failing one
  // is asked for again.
  EXPECT_EQ(produced, 1);
  EXPECT_TRUE(std::filesystem::exists(home / "a/Documents/corvanta.preferences_pb"));
  // Parent directories the store creates get owner-only permissions, "a" included.
  EXPECT_EQ(testing::modeOf(home / "a"), 0700u);
}

}  // namespace
}  // namespace corvanta

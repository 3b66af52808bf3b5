/*
 * Exercises the process-wide logger list kept by Logging and SdkLogger::setUpLogger, which appends
 * a CrashlyticsLogger on each false call and turns the console logger off or on according to the
 * last call. A fixture replaces the list with a single Verbose console logger writing into a
 * string stream and clears the shared Crashlytics instance, then restores the default list, so
 * every test starts from the same state. Parameterised cases trace call sequences to where entries
 * end up; other tests cover level changes, snapshot reads of the list and concurrent set-ups.
 */
#include "corvanta/core/log/sdk_logger.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corvanta/core/error/throwable.h"
#include "corvanta/core/log/console_logger.h"
#include "corvanta/core/log/crashlytics_logger.h"
#include "corvanta/core/log/logging.h"
#include "corvanta/platform/crashlytics/crashlytics.h"

namespace corvanta {
namespace {

// Each test starts from the process's initial state, with the console captured.
class LoggingState : public ::testing::Test {
 protected:
  void SetUp() override {
    Crashlytics::crashlytics().clear();
    // The captured console logger is the only entry, at Verbose, so every level reaches console_
    // until set-up changes it.
    Logging::setLoggers({std::make_shared<ConsoleLogger>(LogLevel::Verbose,
                                                         std::make_shared<spdlog::sinks::ostream_sink_mt>(console_))});
  }
  void TearDown() override {
    // Restoring the defaults stops appended Crashlytics loggers from leaking into later tests.
    Logging::setLoggers(Logging::defaultLoggers());
    Crashlytics::crashlytics().clear();
  }

  // Counts by dynamic type: with crashlytics true it counts CrashlyticsLogger entries, with false
  // every other logger.
  static std::size_t count(const LoggerList& list, bool crashlytics) {
    std::size_t n = 0;
    for (const auto& logger : list) {
      const bool isCrashlytics = dynamic_cast<const CrashlyticsLogger*>(logger.get()) != nullptr;
      if (isCrashlytics == crashlytics) ++n;
    }
    return n;
  }

  // One entry at each level, tag "Tag"; warn and error carry an error.
  static void logOneOfEach() {
    // The same error is attached to warn and error, so when the console is on its text form must
    // appear in the output.
    const auto failure = makeError<IllegalStateException>(std::string("boom"));
    Logging::verbose("Tag", "verbose entry");
    Logging::debug("Tag", "debug entry");
    Logging::info("Tag", "info entry");
    Logging::warn("Tag", "warn entry", failure);
    Logging::error("Tag", "error entry", failure);
  }

  std::ostringstream console_;
};

TEST_F(LoggingState, ProcessStartsWithOneConsoleLoggerTakingEveryLevel) {
  const LoggerList initial = Logging::defaultLoggers();
  ASSERT_EQ(initial.size(), 1u);
  const auto* console = dynamic_cast<const ConsoleLogger*>(initial.front().get());
  ASSERT_NE(console, nullptr);
  // The default list is exactly one console logger at Verbose.
  EXPECT_EQ(console->level(), LogLevel::Verbose);
}

TEST(ConsoleLogger, WritesToStandardErrorByDefault) {
  const ConsoleLogger console(LogLevel::Info);
  ::testing::internal::CaptureStderr();
  console.info("Tag", "to the console");
  console.debug("Tag", "below the level");
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(written.find("[Tag] to the console"), std::string::npos) << written;
  EXPECT_EQ(written.find("below the level"), std::string::npos) << written;
}

struct OutcomeCase {
  const char* name;
  std::vector<bool> calls;  // setUpLogger arguments, in order
  // Expected number of CrashlyticsLogger entries after the calls.
  std::size_t crashlyticsLoggers;
  // Whether the console logger still writes every level after the calls.
  bool consoleOn;
  friend void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }
};

class SetUpLoggerOutcome : public LoggingState, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(SetUpLoggerOutcome, DecidesWhereEntriesGo) {
  const auto& c = GetParam();
  // The calls run in order on the shared SdkLogger, so both appends and the console switch
  // accumulate.
  for (bool isDebugEnabled : c.calls) SdkLogger::shared().setUpLogger(isDebugEnabled);

  const auto list = Logging::loggers();
  EXPECT_EQ(count(*list, false), 1u);  // the console logger stays alone of its kind
  EXPECT_EQ(count(*list, true), c.crashlyticsLoggers);
  // Verbose and debug depend on the console alone because Crashlytics loggers never take them;
  // info is on if either kind of logger takes it.
  EXPECT_EQ(Logging::isLoggingVerbose(), c.consoleOn);
  EXPECT_EQ(Logging::isLoggingDebug(), c.consoleOn);
  EXPECT_EQ(Logging::isLoggingInfo(), c.consoleOn || c.crashlyticsLoggers > 0);

  logOneOfEach();

  const std::string out = console_.str();
  for (const char* entry : {"[Tag] verbose entry", "[Tag] debug entry", "[Tag] info entry",
                            "[Tag] warn entry", "[Tag] error entry"}) {
    // Each level's entry is in the console output exactly when the console is on.
    EXPECT_EQ(out.find(entry) != std::string::npos, c.consoleOn) << entry << " in:\n" << out;
  }
  if (c.consoleOn) {
    EXPECT_NE(out.find("IllegalStateException: boom"), std::string::npos) << out;
  } else {
    // With the console off nothing is written at all, error text included.
    EXPECT_EQ(out, "");
  }

  // Crashlytics receives only info, warn and error, the message alone, once per logger; the
  // attached error becomes no report.
  std::vector<std::string> expected;
  for (const char* message : {"info entry", "warn entry", "error entry"}) {
    // Entries go to every logger in turn, so with two loggers the expected list is info, info,
    // warn, warn, error, error.
    expected.insert(expected.end(), c.crashlyticsLoggers, message);
  }
  EXPECT_EQ(Crashlytics::crashlytics().logs(), expected);
  // Attached errors must not become Crashlytics error reports.
  EXPECT_TRUE(Crashlytics::crashlytics().errorReports().empty());
}

// debug_then_release ends with one Crashlytics logger and the console off: only false calls
// append, and the last call decides the console.
INSTANTIATE_TEST_SUITE_P(
    Calls, SetUpLoggerOutcome,
    ::testing::Values(OutcomeCase{"none", {}, 0, true}, OutcomeCase{"debug", {true}, 0, true},
                      OutcomeCase{"release", {false}, 1, false},
                      OutcomeCase{"release_then_debug", {false, true}, 1, true},
                      OutcomeCase{"release_twice", {false, false}, 2, false},
                      OutcomeCase{"debug_then_release", {true, false}, 1, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(LoggingState, GlobalLevelChangesConsoleLoggersOnly) {
  auto crashlytics = std::make_shared<CrashlyticsLogger>();
  Logging::addLogger(crashlytics);
  // The global level moves console loggers only; the Crashlytics logger keeps info on and debug
  // and verbose off even after Verbose is set.
  Logging::setLogLevel(LogLevel::Warn);
  const auto* console = dynamic_cast<const ConsoleLogger*>(Logging::loggers()->front().get());
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(console->level(), LogLevel::Warn);
  EXPECT_FALSE(console->isLoggingInfo());
  EXPECT_TRUE(console->isLoggingWarning());
  EXPECT_TRUE(crashlytics->isLoggingInfo());  // fixed levels
  Logging::setLogLevel(LogLevel::Verbose);
  EXPECT_FALSE(crashlytics->isLoggingDebug());
  EXPECT_FALSE(crashlytics->isLoggingVerbose());
}

TEST_F(LoggingState, ReplacedListIsSeenWhole) {
  // loggers() hands out a shared snapshot; set-up publishes a new list instead of changing this
  // one, so before keeps one entry while after holds the same console logger first and the new one
  // second.
  const auto before = Logging::loggers();
  SdkLogger::shared().setUpLogger(false);
  const auto after = Logging::loggers();
  EXPECT_EQ(before->size(), 1u);  // a holder of the old list keeps it unchanged
  ASSERT_EQ(after->size(), 2u);
  EXPECT_EQ(after->front(), before->front());
}

// Concurrent set-ups each append their logger; none is lost, and logging meanwhile is safe.
class SetUpLoggerConcurrency : public LoggingState {};

TEST_F(SetUpLoggerConcurrency, KeepsEveryAppendedLogger) {
  constexpr int kThreads = 4;
  constexpr int kCallsEach = 50;
  std::atomic<bool> done{false};
  // Logging runs throughout the set-ups so that reads of the list overlap its replacement.
  std::thread writer([&done] {
    while (!done.load()) {
      Logging::info("Tag", "while setting up");
      Logging::debug("Tag", "while setting up");
    }
  });
  std::vector<std::thread> setUps;
  for (int t = 0; t < kThreads; ++t) {
    setUps.emplace_back([] {
      for (int i = 0; i < kCallsEach; ++i) SdkLogger::shared().setUpLogger(false);
    });
  }
  for (auto& thread : setUps) thread.join();
  done = true;
  writer.join();
  // 4 threads × 50 calls = 200 Crashlytics loggers; any shortfall means an append was lost when
  // two threads replaced the list at once.
  EXPECT_EQ(count(*Logging::loggers(), true), static_cast<std::size_t>(kThreads * kCallsEach));
  EXPECT_EQ(count(*Logging::loggers(), false), 1u);
}

}  // namespace
}  // namespace corvanta

/*
 * Tests the crash-report log held by Crashlytics: messages are kept whole and in order, the oldest
 * go once their total passes kMaxLogBytes, an overlong message is cut on a UTF-8 character
 * boundary, and error reports are kept in their own list, capped at kMaxErrorReports.
 */
#include "corvanta/platform/crashlytics/crashlytics.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "corvanta/core/error/throwable.h"

namespace corvanta {
namespace {

// Every test clears the log before and after it runs, so messages from one test never reach
// another that uses the same object.
class CrashlyticsLog : public ::testing::Test {
 protected:
  void SetUp() override { log_.clear(); }
  void TearDown() override { log_.clear(); }
  Crashlytics& log_ = Crashlytics::crashlytics();
};

TEST_F(CrashlyticsLog, KeepsMessagesUnchangedInOrder) {
  log_.log("first");
  log_.log("");
  log_.log("caf\xC3\xA9 \n second");
  EXPECT_EQ(log_.logs(), (std::vector<std::string>{"first", "", "caf\xC3\xA9 \n second"}));
}

TEST_F(CrashlyticsLog, DropsTheOldestBeyondTheBound) {
  const std::string chunk(1000, 'x');
  log_.log("oldest");
  for (int i = 0; i < 70; ++i) log_.log(chunk + std::to_string(i));
  const auto kept = log_.logs();
  const std::size_t bytes =
      std::accumulate(kept.begin(), kept.end(), std::size_t{0}, [](std::size_t n, const std::string& s) { return n + s.size(); });
  EXPECT_LE(bytes, Crashlytics::kMaxLogBytes);
  // Each message here is at most 1002 bytes ("x" times 1000 plus up to two digits), so dropping
  // whole messages leaves less than one message's worth below the bound.
  EXPECT_GT(bytes, Crashlytics::kMaxLogBytes - 1100);  // only whole old messages went
  EXPECT_EQ(kept.back(), chunk + "69");
  EXPECT_NE(kept.front(), "oldest");
}

TEST_F(CrashlyticsLog, CutsAnOverlongMessageOnACharacterBoundary) {
  // "é" is two bytes; the limit falls inside the last one.
  std::string text(Crashlytics::kMaxLogBytes - 1, 'a');
  text += "\xC3\xA9tail";
  log_.log(text);
  const auto kept = log_.logs();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.front(), std::string(Crashlytics::kMaxLogBytes - 1, 'a'));
}

TEST_F(CrashlyticsLog, RecordsErrorReportsApartFromTheLog) {
  log_.recordError(makeError<IllegalStateException>(std::string("broken")));
  EXPECT_TRUE(log_.logs().empty());
  ASSERT_EQ(log_.errorReports().size(), 1u);
  EXPECT_NE(log_.errorReports().front().find("IllegalStateException: broken"), std::string::npos);
  // A null error still counts as a report; after kMaxErrorReports + 5 more, only kMaxErrorReports
  // are kept.
  for (std::size_t i = 0; i < Crashlytics::kMaxErrorReports + 5; ++i) log_.recordError(nullptr);
  EXPECT_EQ(log_.errorReports().size(), Crashlytics::kMaxErrorReports);
}

}  // namespace
}  // namespace corvanta

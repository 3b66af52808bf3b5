/*
 * Checks AppInfo's value behaviour: its text form, equality, hash, token comparison and copy. Each
 * test builds AppInfo values directly and compares them against literal strings, other instances
 * or a hash computed by hand. The absent, "null" and empty tokens are kept apart in both text and
 * equality.
 */
#include "corvanta/models/datastore/app_info.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "corvanta/core/text/text.h"

namespace corvanta {
namespace {

TEST(AppInfoTest, TextFormShowsEveryFieldWithTheTokenMasked) {
  // An absent token prints as the bare word null, while any present token is replaced by four
  // asterisks whatever its length.
  EXPECT_EQ(AppInfo(true, std::nullopt, LocalType::REGULAR).toString(),
            "AppInfo(isFirstTime=true, token=null, localType=REGULAR)");
  EXPECT_EQ(AppInfo(false, "abc", LocalType::PREMIUM).toString(),
            "AppInfo(isFirstTime=false, token=****, localType=PREMIUM)");
}

// The letters "null" still mask to asterisks, and an empty token prints as nothing after "token=".
// Only std::nullopt prints null, so all three values stay unequal.
TEST(AppInfoTest, AbsentNullAndEmptyTokensAreThreeDifferentValues) {
  const AppInfo absent(true, std::nullopt, LocalType::REGULAR);
  const AppInfo nullLetters(true, "null", LocalType::REGULAR);
  const AppInfo empty(true, "", LocalType::REGULAR);
  EXPECT_EQ(absent.toString(), "AppInfo(isFirstTime=true, token=null, localType=REGULAR)");
  EXPECT_EQ(nullLetters.toString(), "AppInfo(isFirstTime=true, token=****, localType=REGULAR)");
  EXPECT_EQ(empty.toString(), "AppInfo(isFirstTime=true, token=, localType=REGULAR)");
  EXPECT_NE(absent, nullLetters);
  EXPECT_NE(absent, empty);
  EXPECT_NE(empty, nullLetters);
  EXPECT_EQ(absent, AppInfo(true, std::nullopt, LocalType::REGULAR));
}

TEST(AppInfoTest, EqualityComparesEveryField) {
  const AppInfo base(true, "t", LocalType::REGULAR);
  EXPECT_EQ(base, AppInfo(true, std::string("t"), LocalType::REGULAR));
  EXPECT_NE(base, AppInfo(false, "t", LocalType::REGULAR));
  EXPECT_NE(base, AppInfo(true, "u", LocalType::REGULAR));
  EXPECT_NE(base, AppInfo(true, "t", LocalType::PREMIUM));
}

// The expected value folds the fields left to right as h = h * 31 + field in unsigned 32-bit
// arithmetic, so overflow wraps before the cast back to int32. Here false contributes 1237, then
// the text hash of "tok", then the hash of PREMIUM.
TEST(AppInfoTest, HashFoldsFieldsInDeclarationOrder) {
  const AppInfo info(false, "tok", LocalType::PREMIUM);
  const auto expected = static_cast<std::int32_t>(
      (static_cast<std::uint32_t>(1237) * 31u + static_cast<std::uint32_t>(text::hash("tok"))) * 31u +
      static_cast<std::uint32_t>(LocalType::PREMIUM.hashCode()));
  EXPECT_EQ(info.hashCode(), expected);
  // absent token counts as 0; true as 1231
  const AppInfo none(true, std::nullopt, LocalType::REGULAR);
  // With true (1231) and no token (0), the fold is (1231 * 31 + 0) * 31 + hash(REGULAR), which is
  // 1231 * 31 * 31 plus the enum's hash.
  EXPECT_EQ(none.hashCode(), static_cast<std::int32_t>(1231u * 31u * 31u +
                                                       static_cast<std::uint32_t>(LocalType::REGULAR.hashCode())));
  EXPECT_EQ(info.hashCode(), AppInfo(false, "tok", LocalType::PREMIUM).hashCode());
}

TEST(AppInfoTest, TokensCompareByUtf16CodeUnits) {
  // Two different malformed bytes both read as U+FFFD, so the tokens are the same text.
  EXPECT_EQ(AppInfo(true, "\xff", LocalType::REGULAR), AppInfo(true, "\xfe", LocalType::REGULAR));
  // Byte strings that read as different UTF-16 code units stay unequal; no normalization is
  // applied before the comparison.
  EXPECT_NE(AppInfo(true, "\xc3\xa9", LocalType::REGULAR), AppInfo(true, "e\xcc\x81", LocalType::REGULAR));
}

TEST(AppInfoTest, CopyTakesEveryFieldAndLeavesTheReceiver) {
  const AppInfo original(false, "old", LocalType::PREMIUM);
  // Passing the original's own flag and type changes only the token, and the receiver keeps "old".
  const AppInfo copied = original.copy(original.isFirstTime(), "new", original.localType());
  EXPECT_EQ(copied, AppInfo(false, "new", LocalType::PREMIUM));
  EXPECT_EQ(original.token(), "old");
}

}  // namespace
}  // namespace corvanta

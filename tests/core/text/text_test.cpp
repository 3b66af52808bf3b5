/*
 * Checks the UTF-8 helpers against UTF-16 rules: utf16Length counts UTF-16 code units, hash folds
 * those units as h = 31·h + unit in 32-bit signed arithmetic, and toUtf16 and toUtf8 convert
 * between the encodings. Malformed input becomes U+FFFD on the way.
 */
#include "corvanta/core/text/text.h"

#include <gtest/gtest.h>

namespace corvanta::text {
namespace {

struct TextCase {
  const char* name;
  std::string utf8;
  std::size_t utf16Units;
  std::int32_t hash;
};

class Utf16Rules : public ::testing::TestWithParam<TextCase> {};

TEST_P(Utf16Rules, LengthAndHashCountUtf16CodeUnits) {
  const auto& c = GetParam();
  // A character outside the BMP counts two units, one for each half of its surrogate pair.
  EXPECT_EQ(utf16Length(c.utf8), c.utf16Units);
  // Nine characters push 31⁸·78 far past the int32 range, so the wraps case checks the sum wraps
  // rather than widening.
  EXPECT_EQ(hash(c.utf8), c.hash);
}

// Hashes are those of the host platform's string hash over the same characters.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf16Rules,
    ::testing::Values(TextCase{"empty", "", 0, 0}, TextCase{"ascii", "abc", 3, 96354},
                      TextCase{"wraps", "Not found", 9, 1815858133},
                      TextCase{"two_byte", "\xC3\xA9", 1, 233},
                      // U+1F600 is the surrogate pair D83D DE00
                      TextCase{"outside_bmp", "\xF0\x9F\x98\x80", 2, 31 * 0xD83D + 0xDE00},
                      TextCase{"malformed_byte_is_replacement", "\xFF", 1, 0xFFFD},
                      TextCase{"truncated_sequence", "a\xE2\x82", 3, (31 * 97 + 0xFFFD) * 31 + 0xFFFD}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Utf16Conversion, RoundTripsEveryPlane) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  const std::u16string units = toUtf16(text);
  // The four-byte character splits into a surrogate pair; each other character is a single unit.
  EXPECT_EQ(units, (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(toUtf8(units), text);
}

TEST(Utf16Conversion, LoneSurrogateBecomesReplacement) {
  EXPECT_EQ(toUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace corvanta::text

#include "corvanta/core/text/blank.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace corvanta::text {
namespace {

TEST(BlankSet, HoldsExactlyTheListedCharacters) {
  const char32_t blanks[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0xA0,
                             0x1680, 0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c : blanks) EXPECT_TRUE(isBlank(c)) << std::hex << static_cast<unsigned>(c);
  // Neighbours of each range, and the characters that other whitespace sets include.
  const char32_t others[] = {0x08, 0x0E, 0x1B, 0x21, 0x85, 0x9F, 0xA1, 0x167F, 0x1FFF,
                             0x200B, 0x2027, 0x202A, 0x205E, 0x2060, 0x3001, 0xFEFF, 'a'};
  for (char32_t c : others) EXPECT_FALSE(isBlank(c)) << std::hex << static_cast<unsigned>(c);
}

struct TrimCase {
  const char* name;
  std::string in;
  std::string out;
  friend void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }
};

class TrimBlanks : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimBlanks, RemovesBlanksAtBothEndsOnly) { EXPECT_EQ(trimBlanks(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Texts, TrimBlanks,
    ::testing::Values(
        TrimCase{"empty", "", ""}, TrimCase{"only_blanks", " \t\n\r\x0B\x0C", ""},
        TrimCase{"ascii_both_ends", "  a b  ", "a b"},
        // U+3000, U+00A0 and U+2028 are multi-byte blanks
        TrimCase{"multibyte_blanks", "\xE3\x80\x80\xC2\xA0x\xE2\x80\xA8", "x"},
        // U+0085 and U+FEFF are not blanks
        TrimCase{"next_line_stays", "x\xC2\x85", "x\xC2\x85"},
        TrimCase{"bom_stays", "\xEF\xBB\xBFx ", "\xEF\xBB\xBFx"},
        // U+1F600 ends in bytes that must not be mistaken for a blank
        TrimCase{"outside_bmp_stays", " \xF0\x9F\x98\x80 ", "\xF0\x9F\x98\x80"},
        // an overlong form of U+0020 and a truncated U+3000 are malformed, not blanks
        TrimCase{"overlong_space_stays", "\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},
        TrimCase{"truncated_blank_stays", "x\xE3\x80", "x\xE3\x80"},
        TrimCase{"stray_continuation_stays", "\x80 x \x80", "\x80 x \x80"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace corvanta::text

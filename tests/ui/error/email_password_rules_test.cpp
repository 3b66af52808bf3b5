// The two fixed expressions through the rules that use them: InvalidEmailError matches the
// trimmed e-mail against EMAIL_PATTERN, AllowedCharactersError the trimmed value against its
// expression (here PASSWORD_PATTERN).
#include <gtest/gtest.h>

#include <ostream>

#include <optional>
#include <string>

#include "corvanta/core/text/text.h"
#include "corvanta/ui/error/allowed_characters_error.h"
#include "corvanta/ui/error/invalid_email_error.h"
#include "corvanta/ui/error/patterns.h"

namespace corvanta {
namespace {

const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600, one character, two UTF-16 units
const std::string kNextLine = "\xC2\x85";       // U+0085

// Pins both expressions by their length in UTF-16 units and by a fixed start and end, so any edit
// to either text shows up here.
TEST(Patterns, AreTheExactTexts) {
  EXPECT_EQ(text::utf16Length(EMAIL_PATTERN), 97u);
  EXPECT_EQ(text::utf16Length(PASSWORD_PATTERN), 58u);
  EXPECT_EQ(EMAIL_PATTERN.substr(0, 26), "[a-zA-Z0-9\\+\\.\\_\\%\\-\\+]{1,");
  EXPECT_EQ(PASSWORD_PATTERN.substr(PASSWORD_PATTERN.size() - 8), "]).{8,}$");
}

// name is both the test's label (through label) and its printed form. It must be unique in its
// suite and made only of letters, digits and underscores.
struct RuleCase {
  const char* name;
  std::optional<std::string> input;
  bool valid;
  friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

std::string label(const ::testing::TestParamInfo<RuleCase>& testInfo) { return testInfo.param.name; }

class EmailRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(EmailRule, MatchesTrimmedAddressAsAWhole) {
  EXPECT_EQ(InvalidEmailError(GetParam().input).isValid(), GetParam().valid);
}

// The length pairs test each limit from both sides: a local part of 256 passes and 257 fails, a
// first domain label of 65 passes and 66 fails, and a later label of 26 passes and 27 fails.
// Blanks, line feeds and the ideographic space are trimmed from the ends, but the next-line and
// byte-order-mark cases keep their character, so the match fails.
INSTANTIATE_TEST_SUITE_P(
    Addresses, EmailRule,
    ::testing::Values(
        RuleCase{"absent", std::nullopt, false}, RuleCase{"empty", "", false},
        RuleCase{"blanks_only", "   ", false}, RuleCase{"shortest", "a@b.c", true},
        RuleCase{"upper_case", "A@B.CO", true},
        RuleCase{"blanks_around_are_trimmed", "  a@b.c\t ", true},
        RuleCase{"line_feeds_around_are_trimmed", "\na@b.c\n", true},
        RuleCase{"ideographic_space_around_is_trimmed", "\xE3\x80\x80" "a@b.c\xE3\x80\x80", true},
        RuleCase{"next_line_after_is_not_trimmed", "a@b.c" + kNextLine, false},
        RuleCase{"byte_order_mark_before_is_not_trimmed", "\xEF\xBB\xBF" "a@b.c", false},
        RuleCase{"local_part_mix", ".a..b+c_d%e-f9.@x.io", true},
        RuleCase{"hyphenated_domain", "me@my-host.mail.example", true},
        RuleCase{"labels_may_end_with_hyphen", "me@ab-.cd-", true},
        RuleCase{"no_full_stop_after_at", "me@example", false},
        RuleCase{"first_label_starts_with_hyphen", "me@-ab.cd", false},
        RuleCase{"later_label_starts_with_hyphen", "me@ab.-cd", false},
        RuleCase{"two_full_stops_after_at", "me@ab..cd", false},
        RuleCase{"trailing_full_stop", "me@ab.cd.", false},
        RuleCase{"blank_inside", "m e@ab.cd", false}, RuleCase{"second_at", "me@x@ab.cd", false},
        RuleCase{"line_feed_inside", "me\n@ab.cd", false},
        RuleCase{"non_ascii_letter_local", "m\xC3\xA9@ab.cd", false},
        RuleCase{"non_ascii_letter_domain", "me@\xC3\xBC.de", false},
        RuleCase{"malformed_byte", "me@ab.cd\xFF", false},
        RuleCase{"local_part_256", std::string(256, 'a') + "@b.c", true},
        RuleCase{"local_part_257", std::string(257, 'a') + "@b.c", false},
        RuleCase{"first_label_65", "a@" + std::string(65, 'b') + ".c", true},
        RuleCase{"first_label_66", "a@" + std::string(66, 'b') + ".c", false},
        RuleCase{"later_label_26", "a@b.c." + std::string(26, 'd'), true},
        RuleCase{"later_label_27", "a@b.c." + std::string(27, 'd'), false}),
    label);

class PasswordRule : public ::testing::TestWithParam<RuleCase> {};

// The rule gets PASSWORD_PATTERN as its own expression, the same way any allowed-characters rule
// receives the characters it accepts.
TEST_P(PasswordRule, MatchesTrimmedValueAsAWhole) {
  EXPECT_EQ(AllowedCharactersError(GetParam().input, std::string(PASSWORD_PATTERN)).isValid(),
            GetParam().valid);
}

// A line feed, carriage return, next line or either separator inside the value fails, because the
// wildcard refuses it; vertical tab and form feed pass. The eight-character minimum counts
// characters after trimming: "Abcd1!x " trims to seven and fails, and an emoji counts once.
INSTANTIATE_TEST_SUITE_P(
    Passwords, PasswordRule,
    ::testing::Values(
        RuleCase{"all_classes", "Abcdefg1!", true}, RuleCase{"absent", std::nullopt, false},
        RuleCase{"no_upper", "abcdefg1!", false}, RuleCase{"no_lower", "ABCDEFG1!", false},
        RuleCase{"no_digit", "Abcdefgh!", false}, RuleCase{"no_special", "Abcdefg1x", false},
        RuleCase{"hyphen_is_not_special", "Abcdefg1-", false},
        RuleCase{"underscore_is_not_special", "Abcdefg1_", false},
        RuleCase{"blank_inside", "Abc defg1!", true},
        RuleCase{"non_ascii_letters_allowed", "Abc\xC3\xA9\xC3\xA9g1!", true},
        RuleCase{"line_feed_after_is_trimmed", "Abcdefg1!\n", true},
        RuleCase{"line_feed_inside", "Abcd\nefg1!", false},
        RuleCase{"carriage_return_inside", "Abcd\refg1!", false},
        RuleCase{"next_line_after", "Abcdefg1!" + kNextLine, false},
        RuleCase{"line_separator_inside", "Abcd\xE2\x80\xA8" "efg1!", false},
        RuleCase{"paragraph_separator_inside", "Abcd\xE2\x80\xA9" "efg1!", false},
        // vertical tab and form feed are blanks, but not line terminators
        RuleCase{"vertical_tab_inside", "Abcd\x0B" "efg1!", true},
        RuleCase{"form_feed_inside", "Abcd\x0C" "efg1!", true},
        RuleCase{"seven_characters", "Abcde1!", false},
        // six characters and one outside the BMP: eight UTF-16 units, seven characters
        RuleCase{"outside_bmp_counts_once", "Abc1!x" + kEmoji, false},
        RuleCase{"outside_bmp_eight_characters", "Abc1!xy" + kEmoji, true},
        RuleCase{"blank_at_end_is_trimmed_away", "Abcd1!x ", false}),
    label);

// Each of the ten characters completes "Abcdef1" to eight characters with every class present.
// SCOPED_TRACE names the character of a failing round.
TEST(PasswordRule, EachOfTheTenSpecialCharactersCounts) {
  for (char special : std::string("!@#$%^&*()")) {
    SCOPED_TRACE(special);
    EXPECT_TRUE(AllowedCharactersError("Abcdef1" + std::string(1, special), std::string(PASSWORD_PATTERN)).isValid());
  }
}

// The match sees "Abcdefg1!" without the blanks, while toString prints the value exactly as it was
// given.
TEST(PasswordRule, TrimmingIsOnlyForTheMatch) {
  const AllowedCharactersError padded("  Abcdefg1!  ", std::string(PASSWORD_PATTERN));
  EXPECT_TRUE(padded.isValid());
  EXPECT_EQ(padded.toString(), "AllowedCharactersError(value=  Abcdefg1!  , allowedChars=" +
                                   std::string(PASSWORD_PATTERN) + ")");
}

}  // namespace
}  // namespace corvanta

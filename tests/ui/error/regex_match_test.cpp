/*
 * Tests matchesWholeText and toEngineSyntax, the regular-expression layer under the text rules.
 * The dialect cases check three things: a match must cover the whole text, "." takes one character
 * (even outside the BMP) but refuses the five line terminators while taking vertical tab and form
 * feed, and malformed UTF-8 reads as U+FFFD. toEngineSyntax must rewrite only the dots that are
 * wildcards. Invalid expressions must reach AllowedCharactersError as IllegalArgumentException
 * with the engine's message, and runaway backtracking as IllegalStateException.
 */
#include "corvanta/ui/error/regex_match.h"

#include <gtest/gtest.h>

#include <ostream>

#include <optional>
#include <string>

#include "corvanta/core/error/throwable.h"
#include "corvanta/ui/error/allowed_characters_error.h"

namespace corvanta::ui {
namespace {

// name labels the test and its printout; the pattern is streamed as well when a case fails.
struct DialectCase {
  const char* name;
  std::string pattern;
  std::string text;
  bool matches;
  friend void PrintTo(const DialectCase& c, std::ostream* os) { *os << c.name; }
};

class Dialect : public ::testing::TestWithParam<DialectCase> {};

TEST_P(Dialect, GivesTheLibraryResult) {
  const auto& c = GetParam();
  EXPECT_EQ(matchesWholeText(c.pattern, c.text), c.matches) << c.pattern;
}

// Brackets, escapes, \Q...\E quoting and (?#...) comments keep their dots plain, and the dot cases
// check each of these. "dollar_is_end_of_text" shows that $ does not match before a final line
// feed.
INSTANTIATE_TEST_SUITE_P(
    Expressions, Dialect,
    ::testing::Values(
        DialectCase{"whole_text_not_prefix", "abc", "abcd", false},
        DialectCase{"whole_text_not_suffix", "bc", "abc", false},
        DialectCase{"alternation_backtracks_to_whole", "a|ab", "ab", true},
        DialectCase{"case_sensitive", "abc", "ABC", false},
        DialectCase{"dollar_is_end_of_text", "a$", "a\n", false},
        DialectCase{"escaped_punctuation_outside_brackets", "\\@\\_\\%\\+\\.", "@_%+.", true},
        DialectCase{"escaped_punctuation_inside_brackets", "[\\-\\_\\@]+", "-_@", true},
        DialectCase{"plain_specials_inside_brackets", "[a^$*()]+", "^$*()a", true},
        DialectCase{"lookahead", "(?=.*x).*", "abx", true},
        DialectCase{"lookahead_fails", "(?=.*x).*", "abc", false},
        DialectCase{"dot_takes_surrogate_pair_once", ".", "\xF0\x9F\x98\x80", true},
        DialectCase{"surrogate_pair_is_not_two", "..", "\xF0\x9F\x98\x80", false},
        DialectCase{"dot_refuses_line_feed", ".", "\n", false},
        DialectCase{"dot_refuses_carriage_return", ".", "\r", false},
        DialectCase{"dot_refuses_next_line", ".", "\xC2\x85", false},
        DialectCase{"dot_refuses_line_separator", ".", "\xE2\x80\xA8", false},
        DialectCase{"dot_refuses_paragraph_separator", ".", "\xE2\x80\xA9", false},
        DialectCase{"dot_takes_vertical_tab", ".", "\x0B", true},
        DialectCase{"dot_takes_form_feed", ".", "\x0C", true},
        DialectCase{"form_feed_text_still_refuses_line_feed", ".*", "\x0C\n", false},
        DialectCase{"form_feed_text_keeps_plain_dots", "[.]\\..", "..\x0B", true},
        DialectCase{"dot_in_brackets_is_plain", "[.]", "x", false},
        DialectCase{"escaped_dot_is_plain", "\\.", "x", false},
        DialectCase{"quoted_dot_is_plain", "\\Q.\\E", ".", true},
        DialectCase{"quoted_dot_takes_nothing_else", "\\Q.\\E", "x", false},
        DialectCase{"posix_class_then_plain_dot", "[[:digit:].]+", "1.2", true},
        DialectCase{"posix_class_dot_stays_plain", "[[:digit:].]+", "1x2", false},
        DialectCase{"bracket_first_in_class", "[]a.]+", "].a", true},
        DialectCase{"comment_is_ignored", "(?#a.b)x", "x", true},
        DialectCase{"negated_class", "[^.]+", "ab", true},
        // a malformed byte reads as U+FFFD, one character
        DialectCase{"malformed_text_byte", ".", "\xFF", true},
        DialectCase{"malformed_text_is_replacement", "\\x{FFFD}b", "\xFF" "b", true},
        DialectCase{"malformed_pattern_byte", "\xFF", "\xEF\xBF\xBD", true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The second call has a dot in brackets, an escaped dot, a quoted dot and a dot in a comment, so
// it comes back unchanged. The third shows that "]" right after "[^" is a member, not the end of
// the class, so only the dot between the two classes is rewritten.
TEST(DialectSyntax, DotBecomesTheExplicitClassOnlyWhereItIsAWildcard) {
  const std::string dot = R"([^\n\r\x{85}\x{2028}\x{2029}])";
  EXPECT_EQ(toEngineSyntax("a.b"), "a" + dot + "b");
  EXPECT_EQ(toEngineSyntax("[.]\\.\\Q.\\E(?#.)"), "[.]\\.\\Q.\\E(?#.)");
  EXPECT_EQ(toEngineSyntax("[^]].[[:alpha:].]"), "[^]]" + dot + "[[:alpha:].]");
}

struct SyntaxCase {
  const char* name;
  std::string pattern;
  std::string engineText;  // part of the engine's own message
  friend void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << c.name; }
};

class InvalidExpression : public ::testing::TestWithParam<SyntaxCase> {};

// The rule is made without complaint; every isValid call fails with the engine's syntax error,
// also for a text with U+000B, which takes the spelled-out form of ".".
TEST_P(InvalidExpression, FailsEachCheckWithTheEngineMessage) {
  for (const char* value : {"abc", "a\x0B" "c"}) {
    const AllowedCharactersError rule(value, GetParam().pattern);
    // Two calls on the same rule check that the error comes back each time, not only on the first
    // call.
    for (int call = 0; call < 2; ++call) {
      try {
        (void)rule.isValid();
        ADD_FAILURE() << "no error for " << GetParam().pattern;
      } catch (const IllegalArgumentException& e) {
        ASSERT_TRUE(e.message().has_value());
        // The engine's text is searched for inside the message, which may carry more around it.
        EXPECT_NE(e.message()->find(GetParam().engineText), std::string::npos) << *e.message();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Expressions, InvalidExpression,
    ::testing::Values(
        // the offset is that of the host's expression, not of the engine's spelling of "."
        SyntaxCase{"unclosed_group", "..(ab", "missing closing parenthesis near index 5"},
        SyntaxCase{"unclosed_class", "[a", "missing terminating ] for character class"},
        SyntaxCase{"nothing_to_repeat", "*a", "quantifier does not follow a repeatable item"},
        SyntaxCase{"reversed_range", "a{2,1}", "numbers out of order in {} quantifier"},
        SyntaxCase{"trailing_backslash", "a\\", "\\ at end of pattern"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Forty x's followed by "zy" can never match, yet every way of splitting the x's among the nested
// groups gets tried. The expected result is a thrown IllegalStateException, not false.
TEST(RunawayExpression, FailsInsteadOfHanging) {
  // Exponential backtracking runs into the engine's match limit.
  EXPECT_THROW((void)matchesWholeText("(x+x+)+y", std::string(40, 'x') + "zy"), IllegalStateException);
}

}  // namespace
}  // namespace corvanta::ui

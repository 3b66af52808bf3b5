/*
 * Tests the form rules through their shared base UiError: isValid for each rule type, the text
 * form and hash of their fields, raising, equality, masking of secret input, and copy. Each rule
 * is held as a shared pointer to const UiError, so cases of every type fit one parameter list and
 * are checked through the base's virtual methods. The expected hashes follow one scheme: an absent
 * field hashes to 0, a text to h, a number to itself, and two fields combine as the first times 31
 * plus the second, in 32-bit arithmetic.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "corvanta/core/error/throwable.h"
#include "corvanta/core/text/text.h"
#include "corvanta/ui/error/allowed_characters_error.h"
#include "corvanta/ui/error/empty_value_error.h"
#include "corvanta/ui/error/invalid_email_error.h"
#include "corvanta/ui/error/maximum_size_field_error.h"
#include "corvanta/ui/error/minimum_size_field_error.h"
#include "corvanta/ui/error/not_null_object_error.h"
#include "corvanta/ui/error/same_value_error.h"

namespace corvanta {
namespace {

using std::nullopt;
using Rule = std::shared_ptr<const UiError>;

// Builds any rule type from its constructor arguments and returns it as a Rule, the single type
// that every parameter list holds.
template <class E, class... Args>
Rule make(Args&&... args) {
  return std::make_shared<const E>(std::forward<Args>(args)...);
}

const std::string kEmoji = "\xF0\x9F\x98\x80";  // one character, two UTF-16 units

struct ValidityCase {
  const char* name;
  Rule rule;
  bool valid;
  friend void PrintTo(const ValidityCase& c, std::ostream* os) { *os << c.name; }
};

class RuleValidity : public ::testing::TestWithParam<ValidityCase> {};

// toString is streamed on failure, so the report shows which rule and which fields were checked.
TEST_P(RuleValidity, AnswersTheRule) { EXPECT_EQ(GetParam().rule->isValid(), GetParam().valid) << GetParam().rule->toString(); }

// An absent value counts as length 0 for both size rules and as empty text for
// AllowedCharactersError. EmptyValueError and MaximumSizeFieldError do not trim, so " " is not
// empty and " ab " is four long. Sizes count UTF-16 units: two two-byte characters count as two,
// and one character outside the BMP also counts as two. A negative maximum fails even empty text,
// while a negative minimum passes an absent value.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleValidity,
    ::testing::Values(
        ValidityCase{"empty_absent", make<EmptyValueError>(nullopt), false},
        ValidityCase{"empty_empty_text", make<EmptyValueError>(""), false},
        ValidityCase{"empty_single_blank", make<EmptyValueError>(" "), true},
        ValidityCase{"max_absent_zero", make<MaximumSizeFieldError>(nullopt, 0), true},
        ValidityCase{"max_negative_limit", make<MaximumSizeFieldError>("", -1), false},
        ValidityCase{"max_at_limit", make<MaximumSizeFieldError>("abc", 3), true},
        ValidityCase{"max_over_limit", make<MaximumSizeFieldError>("abcd", 3), false},
        ValidityCase{"max_counts_units_not_bytes", make<MaximumSizeFieldError>("\xC3\xA9\xC3\xA9", 2), true},
        ValidityCase{"max_outside_bmp_is_two", make<MaximumSizeFieldError>(kEmoji, 1), false},
        ValidityCase{"max_outside_bmp_fits_two", make<MaximumSizeFieldError>(kEmoji, 2), true},
        ValidityCase{"max_untrimmed", make<MaximumSizeFieldError>(" ab ", 3), false},
        ValidityCase{"min_absent_zero", make<MinimumSizeFieldError>(nullopt, 0), true},
        ValidityCase{"min_absent_one", make<MinimumSizeFieldError>(nullopt, 1), false},
        ValidityCase{"min_counts_units_not_bytes", make<MinimumSizeFieldError>("\xC3\xA9\xC3\xA9", 3), false},
        ValidityCase{"min_outside_bmp_is_two", make<MinimumSizeFieldError>(kEmoji, 2), true},
        ValidityCase{"min_negative_limit", make<MinimumSizeFieldError>(nullopt, -5), true},
        ValidityCase{"allowed_absent_matches_empty", make<AllowedCharactersError>(nullopt, "a*"), true},
        ValidityCase{"allowed_absent_needs_empty_match", make<AllowedCharactersError>(nullopt, "a+"), false},
        ValidityCase{"allowed_trims", make<AllowedCharactersError>(" \tab\n", "[ab]+"), true},
        ValidityCase{"same_equal", make<SameValueError>("abc", "abc"), true},
        ValidityCase{"same_absent_value", make<SameValueError>("abc", nullopt), false},
        ValidityCase{"same_other_case", make<SameValueError>("abc", "ABC"), false},
        ValidityCase{"same_trailing_blank", make<SameValueError>("abc", "abc "), false},
        ValidityCase{"same_both_empty", make<SameValueError>("", ""), true},
        ValidityCase{"not_null_absent", make<NotNullObjectError>(nullopt), false},
        ValidityCase{"not_null_empty_text", make<NotNullObjectError>(AnyValue(std::string())), true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct FormCase {
  const char* name;
  Rule rule;
  std::string text;
  std::int32_t hash;
  friend void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }
};

class RuleForms : public ::testing::TestWithParam<FormCase> {};

// Besides toString and hashCode, each rule must raise an exception whose errorText is the same
// record form, and must carry no message and no cause.
TEST_P(RuleForms, PrintAndHashTheirFields) {
  const auto& c = GetParam();
  EXPECT_EQ(c.rule->toString(), c.text);
  EXPECT_EQ(c.rule->hashCode(), c.hash);
  // The record form replaces the exception form wherever the error is shown.
  std::exception_ptr held;
  try {
    c.rule->raise();
  } catch (...) {
    held = std::current_exception();
  }
  EXPECT_EQ(errorText(held), c.text);
  EXPECT_FALSE(c.rule->message().has_value());
  EXPECT_EQ(c.rule->cause(), nullptr);
}

// With h as 31 times the running hash plus each character: (97*31 + 98)*31 + 99 = 96354.
const std::int32_t kAbc = 96354;  // h("abc")

// Worked values: "abc" with 60 gives 96354*31 + 60 = 2987034, "abc" with -8 gives 2986966, and "x"
// with an absent value gives 120*31 + 0 = 3720.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleForms,
    ::testing::Values(
        FormCase{"empty_absent", make<EmptyValueError>(nullopt), "EmptyValueError(value=null)", 0},
        FormCase{"empty_text", make<EmptyValueError>("abc"), "EmptyValueError(value=abc)", kAbc},
        FormCase{"email", make<InvalidEmailError>(" abc "), "InvalidEmailError(email= abc )", text::hash(" abc ")},
        FormCase{"max", make<MaximumSizeFieldError>("abc", 60), "MaximumSizeFieldError(value=abc, maxValue=60)",
                 kAbc * 31 + 60},
        FormCase{"max_absent", make<MaximumSizeFieldError>(nullopt, 60), "MaximumSizeFieldError(value=null, maxValue=60)", 60},
        FormCase{"min_negative", make<MinimumSizeFieldError>("abc", -8),
                 "MinimumSizeFieldError(value=abc, minimumSize=-8)", kAbc * 31 - 8},
        FormCase{"allowed", make<AllowedCharactersError>("a", "b"), "AllowedCharactersError(value=a, allowedChars=b)",
                 97 * 31 + 98},
        FormCase{"same", make<SameValueError>("x", nullopt), "SameValueError(originalValue=x, value=null)", 120 * 31},
        FormCase{"not_null", make<NotNullObjectError>(AnyValue(std::string("abc"))), "NotNullObjectError(value=abc)", kAbc},
        FormCase{"not_null_absent", make<NotNullObjectError>(nullopt), "NotNullObjectError(value=null)", 0},
        // h("Not found") is 1815858133; times 31 it wraps in 32 bits
        FormCase{"wrapping", make<MaximumSizeFieldError>("Not found", 7),
                 "MaximumSizeFieldError(value=Not found, maxValue=7)",
                 static_cast<std::int32_t>(1815858133u * 31u + 7u)}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Equality needs the same rule type and equal fields in the same order. Absent and empty text
// differ, the same text in two rule types differs, and swapping SameValueError's two values makes
// them differ.
TEST(RuleEquality, SameTypeAndFieldsOnly) {
  const EmptyValueError absent(nullopt);
  EXPECT_TRUE(absent.equals(absent));
  EXPECT_TRUE(absent.equals(EmptyValueError(nullopt)));
  EXPECT_EQ(absent.hashCode(), EmptyValueError(nullopt).hashCode());
  EXPECT_FALSE(absent.equals(EmptyValueError("")));  // absent and empty differ
  EXPECT_FALSE(EmptyValueError("abc").equals(InvalidEmailError("abc")));
  EXPECT_FALSE(MaximumSizeFieldError("abc", 3).equals(MinimumSizeFieldError("abc", 3)));
  EXPECT_FALSE(MaximumSizeFieldError("abc", 3).equals(MaximumSizeFieldError("abc", 4)));
  EXPECT_FALSE(AllowedCharactersError("a", "b").equals(AllowedCharactersError("a", "c")));
  EXPECT_FALSE(SameValueError("a", "b").equals(SameValueError("b", "a")));
  // A std::string and a string literal held in AnyValue compare equal, but the text "1" and the
  // number 1 do not.
  EXPECT_TRUE(NotNullObjectError(AnyValue(std::string("x"))).equals(NotNullObjectError(AnyValue("x"))));
  EXPECT_FALSE(NotNullObjectError(AnyValue(std::string("1"))).equals(NotNullObjectError(AnyValue(std::int32_t{1}))));
  // Held errors compare by value too.
  EXPECT_TRUE(errorsEqual(std::make_exception_ptr(SameValueError("a", "b")),
                          std::make_exception_ptr(SameValueError("a", "b"))));
}

// Only toString masks input, showing non-empty input as ****. Empty text still prints as empty and
// absent as null. equals, hashCode and isValid see the real value, and copy keeps the mask.
TEST(SecretInput, IsMaskedInTheTextFormOnly) {
  const MinimumSizeFieldError secret(secretInput, "hunter2", 8);
  const MinimumSizeFieldError plain("hunter2", 8);
  EXPECT_EQ(secret.toString(), "MinimumSizeFieldError(value=****, minimumSize=8)");
  EXPECT_TRUE(secret.equals(plain));
  EXPECT_EQ(secret.hashCode(), plain.hashCode());
  EXPECT_EQ(secret.isValid(), plain.isValid());
  EXPECT_EQ(secret.copy("other", 3).toString(), "MinimumSizeFieldError(value=****, minimumSize=3)");
  EXPECT_EQ(SameValueError(secretInput, "", nullopt).toString(), "SameValueError(originalValue=, value=null)");
  EXPECT_EQ(SameValueError(secretInput, "a", "b").toString(), "SameValueError(originalValue=****, value=****)");
  EXPECT_EQ(EmptyValueError(secretInput, "").toString(), "EmptyValueError(value=)");
  EXPECT_EQ(MaximumSizeFieldError(secretInput, "x", 0).toString(), "MaximumSizeFieldError(value=****, maxValue=0)");
  EXPECT_EQ(AllowedCharactersError(secretInput, "x", "[a-z]").toString(),
            "AllowedCharactersError(value=****, allowedChars=[a-z])");
}

// copy takes every field from its arguments, absent values included, and leaves the rule it was
// called on as it was.
TEST(RuleCopy, TakesEveryFieldFromTheArguments) {
  const MaximumSizeFieldError original("abc", 3);
  EXPECT_TRUE(original.copy("abcd", 5).equals(MaximumSizeFieldError("abcd", 5)));
  EXPECT_TRUE(SameValueError("a", "b").copy("c", nullopt).equals(SameValueError("c", nullopt)));
  EXPECT_TRUE(AllowedCharactersError("a", "b").copy(nullopt, "x").equals(AllowedCharactersError(nullopt, "x")));
  EXPECT_TRUE(original.equals(MaximumSizeFieldError("abc", 3)));  // the original is unchanged
}

TEST(RuleRaise, ThrowsTheMostDerivedTypeWithItsFields) {
  const std::unique_ptr<const UiError> rule = std::make_unique<MinimumSizeFieldError>("ab", 8);
  // raise is called through a pointer to the base, yet the catch of MinimumSizeFieldError must
  // fire with equal fields. A throw of any other type escapes and fails the test, and no throw at
  // all falls through to ADD_FAILURE.
  try {
    rule->raise();
  } catch (const MinimumSizeFieldError& e) {
    EXPECT_TRUE(e.equals(*rule));
    EXPECT_EQ(e.qualifiedName(), "com.ostrelvane.corvanta.sdk.ui.error.MinimumSizeFieldError");
    return;
  }
  ADD_FAILURE() << "raise did not throw";
}

}  // namespace
}  // namespace corvanta

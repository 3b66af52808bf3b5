/*
 * Table-driven checks of the e-mail, password, confirmation and name validators. Each
 * ValidatorCase pairs a built validator with the error it must raise, or null when the input must
 * pass. The parameterised test compares the raised UiError with equals, so the error's kind and
 * the input it carries both count. The remaining tests cover value behaviour (equality, hash, text
 * form, copy), password masking in raised errors, and concurrent use of shared instances.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "corvanta/ui/error/allowed_characters_error.h"
#include "corvanta/ui/error/empty_value_error.h"
#include "corvanta/ui/error/invalid_email_error.h"
#include "corvanta/ui/error/maximum_size_field_error.h"
#include "corvanta/ui/error/minimum_size_field_error.h"
#include "corvanta/ui/error/patterns.h"
#include "corvanta/ui/error/same_value_error.h"
#include "corvanta/ui/validators/email_validator.h"
#include "corvanta/ui/validators/name_validator.h"
#include "corvanta/ui/validators/password_validator.h"
#include "corvanta/ui/validators/same_password_validator.h"

namespace corvanta {
namespace {

using std::nullopt;

struct ValidatorCase {
  const char* name;
  std::shared_ptr<const UiErrorValidator> validator;
  std::shared_ptr<const UiError> raised;  // null: the input passes
  // The gtest printer and the name generator both use `name`, so failures are reported under the
  // case's name.
  friend void PrintTo(const ValidatorCase& c, std::ostream* os) { *os << c.name; }
};

// Both builders return const objects behind shared_ptr, so validators and errors of any concrete
// type fit the same ValidatorCase fields.
template <class V, class... Args>
std::shared_ptr<const UiErrorValidator> check(Args&&... args) {
  return std::make_shared<const V>(std::forward<Args>(args)...);
}
template <class E, class... Args>
std::shared_ptr<const UiError> raises(Args&&... args) {
  return std::make_shared<const E>(std::forward<Args>(args)...);
}
std::shared_ptr<const UiError> passes() { return nullptr; }

// A pattern failure carries both the rejected password and the PASSWORD_PATTERN text, so the
// expected error must be built with both.
std::shared_ptr<const UiError> breaksPattern(const std::string& password) {
  return raises<AllowedCharactersError>(password, std::string(PASSWORD_PATTERN));
}

const std::string kEmoji = "\xF0\x9F\x98\x80";  // one character, two UTF-16 units
// 60 units that satisfy the pattern, and 61.
const std::string kSixty = "Ab1!" + std::string(56, 'x');
// "Ab1!" plus 56 'x' is 4 + 56 = 60 ASCII bytes, so bytes and UTF-16 units agree; together the two
// strings sit on either side of the upper size bound.
const std::string kSixtyOne = kSixty + "y";

class Validators : public ::testing::TestWithParam<ValidatorCase> {};

TEST_P(Validators, RaiseTheFirstFailingRuleWithTheInputUnchanged) {
  const auto& c = GetParam();
  try {
    c.validator->validate();
    // gtest builds the streamed message only when the expectation fails, and that happens only
    // when `c.raised` is non-null, so the dereference has an object behind it.
    EXPECT_EQ(c.raised, nullptr) << "passed, expected " << c.raised->toString();
  } catch (const UiError& e) {
    // ASSERT stops the test here, so `*c.raised` below is never reached when a pass was expected.
    ASSERT_NE(c.raised, nullptr) << "raised " << e.toString();
    EXPECT_TRUE(e.equals(*c.raised)) << "raised " << e.toString() << ", expected " << c.raised->toString();
  }
}

// The order of the rules can be read from these cases. Emptiness is checked before size, and size
// before the pattern: seven characters give MinimumSizeFieldError even when they also break the
// pattern, and 61 blanks give MaximumSizeFieldError. Blank input is not empty, and errors carry
// the untrimmed input. A confirmation with an absent original is compared as "", and an absent
// password stays absent in the error.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Validators,
    ::testing::Values(
        ValidatorCase{"email_absent", check<EmailValidator>(nullopt), raises<EmptyValueError>(nullopt)},
        ValidatorCase{"email_empty", check<EmailValidator>(""), raises<EmptyValueError>("")},
        ValidatorCase{"email_blanks_are_not_empty", check<EmailValidator>("   "), raises<InvalidEmailError>("   ")},
        ValidatorCase{"email_valid_with_blanks_around", check<EmailValidator>("  me@mail.example \n"), passes()},
        ValidatorCase{"email_invalid_keeps_untrimmed", check<EmailValidator>(" me@mail "), raises<InvalidEmailError>(" me@mail ")},
        ValidatorCase{"password_absent", check<PasswordValidator>(nullopt), raises<EmptyValueError>(nullopt)},
        ValidatorCase{"password_empty_is_not_too_short", check<PasswordValidator>(""), raises<EmptyValueError>("")},
        ValidatorCase{"password_seven_satisfying", check<PasswordValidator>("Abcde1!"),
                      raises<MinimumSizeFieldError>("Abcde1!", 8)},
        ValidatorCase{"password_seven_breaking_pattern_too", check<PasswordValidator>("abcdefg"),
                      raises<MinimumSizeFieldError>("abcdefg", 8)},
        ValidatorCase{"password_eight_passes", check<PasswordValidator>("Abcde1!x"), passes()},
        ValidatorCase{"password_sixty_passes", check<PasswordValidator>(kSixty), passes()},
        ValidatorCase{"password_sixty_one", check<PasswordValidator>(kSixtyOne), raises<MaximumSizeFieldError>(kSixtyOne, 60)},
        ValidatorCase{"password_too_long_whatever_it_holds", check<PasswordValidator>(std::string(61, ' ')),
                      raises<MaximumSizeFieldError>(std::string(61, ' '), 60)},
        ValidatorCase{"password_lower_case_only", check<PasswordValidator>("abcdefgh"), breaksPattern("abcdefgh")},
        ValidatorCase{"password_blank_at_end", check<PasswordValidator>("Abcd1!x "), breaksPattern("Abcd1!x ")},
        ValidatorCase{"password_blank_inside", check<PasswordValidator>("Abc 1!xy"), passes()},
        // eight units pass the size checks, but they are seven characters for the pattern
        ValidatorCase{"password_outside_bmp", check<PasswordValidator>("Abc1!x" + kEmoji), breaksPattern("Abc1!x" + kEmoji)},
        ValidatorCase{"same_equal", check<SamePasswordValidator>("Abcde1!x", "Abcde1!x"), passes()},
        ValidatorCase{"same_different", check<SamePasswordValidator>("one", "two"), raises<SameValueError>("one", "two")},
        ValidatorCase{"same_absent_original_empty_password", check<SamePasswordValidator>(nullopt, ""), passes()},
        ValidatorCase{"same_absent_original", check<SamePasswordValidator>(nullopt, "x"), raises<SameValueError>("", "x")},
        ValidatorCase{"same_absent_password", check<SamePasswordValidator>("x", nullopt), raises<SameValueError>("x", nullopt)},
        ValidatorCase{"same_both_absent", check<SamePasswordValidator>(nullopt, nullopt), raises<SameValueError>("", nullopt)},
        ValidatorCase{"name_absent", check<NameValidator>(nullopt), raises<EmptyValueError>(nullopt)},
        ValidatorCase{"name_empty", check<NameValidator>(""), raises<EmptyValueError>("")},
        ValidatorCase{"name_single_blank", check<NameValidator>(" "), passes()},
        ValidatorCase{"name_any_length", check<NameValidator>(std::string(10000, 'n')), passes()}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// SamePasswordValidator("a", "b") must hash to 97 * 31 + 98 = 3105, so argument order affects the
// hash, and swapping the arguments breaks equality. An absent password hashes to 0 and prints as
// null.
TEST(ValidatorValues, EqualityHashAndTextForm) {
  EXPECT_EQ(PasswordValidator("secret"), PasswordValidator("secret"));
  EXPECT_EQ(PasswordValidator("secret").hashCode(), PasswordValidator("secret").hashCode());
  EXPECT_NE(PasswordValidator("secret"), PasswordValidator(nullopt));
  EXPECT_NE(NameValidator(""), NameValidator(nullopt));
  EXPECT_EQ(PasswordValidator(nullopt).toString(), "PasswordValidator(password=null)");
  EXPECT_EQ(PasswordValidator(nullopt).hashCode(), 0);
  EXPECT_EQ(EmailValidator("abc").toString(), "EmailValidator(email=abc)");
  EXPECT_EQ(EmailValidator("abc").hashCode(), 96354);
  EXPECT_EQ(NameValidator("abc").toString(), "NameValidator(name=abc)");
  // Passwords are masked in text forms; absent and empty ones are not secrets.
  EXPECT_EQ(PasswordValidator("secret").toString(), "PasswordValidator(password=****)");
  EXPECT_EQ(PasswordValidator("").toString(), "PasswordValidator(password=)");
  EXPECT_EQ(SamePasswordValidator(nullopt, "b").toString(), "SamePasswordValidator(originalValue=null, password=****)");
  EXPECT_EQ(SamePasswordValidator("a", "b").hashCode(), 97 * 31 + 98);
  EXPECT_NE(SamePasswordValidator("a", "b"), SamePasswordValidator("b", "a"));
}

// Whatever rule a password breaks, the raised error's text form does not show it.
TEST(PasswordValidators, RaisedErrorsDoNotDiscloseThePassword) {
  // The secrets are too short (5 characters), lower case only (8, failing only the pattern) and
  // too long (five times 12 plus 1 = 61). Each one also fails the confirmation against "other".
  const std::string secrets[] = {"Abc1!", "abcdefgh", "Abcdefghij1!Abcdefghij1!Abcdefghij1!Abcdefghij1!Abcdefghij1!x"};
  for (const std::string& secret : secrets) {
    SCOPED_TRACE(secret);
    const PasswordValidator password(secret);
    const SamePasswordValidator confirmation(secret, "other");
    for (const UiErrorValidator* validator : {static_cast<const UiErrorValidator*>(&password),
                                              static_cast<const UiErrorValidator*>(&confirmation)}) {
      try {
        validator->validate();
        ADD_FAILURE() << "passed";
      } catch (const UiError& e) {
        EXPECT_EQ(e.toString().find(secret), std::string::npos) << e.toString();
        // Requiring "****" as well proves the password field is printed masked rather than left
        // out.
        EXPECT_NE(e.toString().find("****"), std::string::npos) << e.toString();
      }
    }
  }
}

TEST(ValidatorValues, CopyTakesEveryField) {
  const SamePasswordValidator original("a", "b");
  // copy replaces every field, including with an absent value, and the last check shows the source
  // is left unchanged.
  EXPECT_EQ(original.copy(nullopt, "c"), SamePasswordValidator(nullopt, "c"));
  EXPECT_EQ(EmailValidator("a").copy("b"), EmailValidator("b"));
  EXPECT_EQ(PasswordValidator("a").copy(nullopt), PasswordValidator(nullopt));
  EXPECT_EQ(NameValidator("a").copy("b"), NameValidator("b"));
  EXPECT_EQ(original, SamePasswordValidator("a", "b"));
}

// Validators keep no state: many threads validating at once get the single-thread answers.
TEST(ValidatorsConcurrency, SharedValidatorsAnswerTheSameOnEveryThread) {
  const EmailValidator goodEmail("me@mail.example");
  const PasswordValidator badPassword("abcdefgh");
  std::vector<std::thread> threads;
  // Each thread counts into its own slot, so no lock is needed; all threads are joined before the
  // vector is read.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        try {
          goodEmail.validate();
        } catch (const UiError&) {
          ++wrong[t];
        }
        try {
          badPassword.validate();
          ++wrong[t];
        } catch (const AllowedCharactersError& e) {
          // "abcdefgh" passes both size checks, so the only acceptable error is the pattern error.
          if (!e.equals(AllowedCharactersError("abcdefgh", std::string(PASSWORD_PATTERN)))) ++wrong[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace corvanta

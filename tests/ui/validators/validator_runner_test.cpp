/*
 * Tests for `validator`, which takes a list of UiError rules and an optional list of nested
 * UiErrorValidators. Each nested validator runs before any rule, and whatever it throws reaches
 * the caller unchanged. Rules are then asked in order through isValid, and the first one that
 * fails is raised; the rules after it are not asked. ProbeRule records in `asked` whether it was
 * consulted, which lets each test prove where evaluation stopped.
 */
#include "corvanta/ui/validators/validator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "corvanta/ui/error/empty_value_error.h"
#include "corvanta/ui/error/same_value_error.h"

namespace corvanta {
namespace {

// A rule that remembers whether it was asked.
class ProbeRule final : public UiError {
 public:
  explicit ProbeRule(bool valid) : valid_(valid) {}
  bool isValid() const override {
    // `asked` is mutable so that the const isValid can still record the call.
    asked = true;
    return valid_;
  }
  [[noreturn]] void raise() const override { throw *this; }
  std::string toString() const override { return "ProbeRule()"; }
  bool equals(const Throwable& other) const noexcept override { return this == &other; }
  std::int32_t hashCode() const noexcept override { return 0; }
  mutable bool asked = false;

 private:
  bool valid_;
};

class FailingValidator final : public UiErrorValidator {
 public:
  void validate() const override { throw SameValueError("nested", std::nullopt); }
};
class PassingValidator final : public UiErrorValidator {
 public:
  void validate() const override {}
};

TEST(ValidatorRunner, RaisesTheFirstInvalidRuleAndAsksNoFurther) {
  const ProbeRule first(true);
  const EmptyValueError failing(std::nullopt);
  const ProbeRule after(false);
  const UiError* const rules[] = {&first, &failing, &after};
  // `first` holds, so the runner moves on; the EmptyValueError is itself the failing rule and is
  // what gets thrown, so `after` must never be asked.
  EXPECT_THROW(validator(rules), EmptyValueError);
  EXPECT_TRUE(first.asked);
  EXPECT_FALSE(after.asked);
}

TEST(ValidatorRunner, NestedValidatorsRunFirstAndTheirErrorTravelsUnchanged) {
  const ProbeRule rule(false);
  const PassingValidator passing;
  const FailingValidator failing;
  const UiError* const rules[] = {&rule};
  // `passing` comes before `failing`, so the runner reaches the second nested validator before it
  // throws.
  const UiErrorValidator* const nested[] = {&passing, &failing};
  try {
    validator(rules, nested);
    ADD_FAILURE() << "nothing raised";
  } catch (const SameValueError& e) {
    EXPECT_TRUE(e.equals(SameValueError("nested", std::nullopt)));
  }
  // The nested failure ends the run before any rule is consulted, even though `rule` is invalid.
  EXPECT_FALSE(rule.asked);
}

TEST(ValidatorRunner, ReturnsWhenEveryRuleHolds) {
  const ProbeRule a(true);
  const ProbeRule b(true);
  const UiError* const rules[] = {&a, &b};
  const PassingValidator passing;
  const UiErrorValidator* const nested[] = {&passing};
  EXPECT_NO_THROW(validator(rules, nested));
  EXPECT_TRUE(a.asked && b.asked);
  EXPECT_NO_THROW(validator({}));
}

}  // namespace
}  // namespace corvanta

// Validations per second on one core, over a realistic mix of form inputs (about half of them
// invalid, each failing at a different rule). Goal: at least 100,000 per second for each, that
// is at most 10,000 ns per validation.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/goal_report.h"

#include "corvanta/ui/error/ui_error.h"
#include "corvanta/ui/validators/email_validator.h"
#include "corvanta/ui/validators/password_validator.h"

namespace {

const std::vector<std::optional<std::string>> kEmails = {
    "jane.doe@example.com",
    "  john_smith+news@mail.example.org ",
    "x@y.io",
    "first.last-name@sub-domain.company.co.uk",
    std::nullopt,
    "",
    "no-at-sign.example.com",
    "two@@example.com",
    "jane@localhost",
    "j\xC3\xA9r\xC3\xB4me@example.fr",
};

const std::vector<std::optional<std::string>> kPasswords = {
    "Secr3t!pass",      "C0rrect-Horse-Battery-Staple!",
    "  Padded#Pass1  ", "Aa1!Aa1!",
    std::nullopt,       "short1!",
    "alllowercase123!", "NoDigitsHere!!",
    "NoSpecial123abc",  "Toolong1!" + std::string(60, 'x'),
};

template <class V>
void validateMix(benchmark::State& state, const std::vector<std::optional<std::string>>& inputs) {
  // One validator is built per input before timing starts, so only validate() is measured, never
  // construction.
  std::vector<V> validators;
  for (const auto& input : inputs) validators.emplace_back(input);
  std::size_t next = 0;
  std::int64_t failures = 0;
  for (auto _ : state) {
    // Failing inputs throw UiError; catching and counting it keeps the failure path inside the
    // timed work, while any other exception still propagates.
    try {
      validators[next].validate();
    } catch (const corvanta::UiError&) {
      ++failures;
    }
    // Cycles through the inputs in order, wrapping after the last: with ten inputs, next goes 9
    // then 0.
    next = next + 1 == validators.size() ? 0 : next + 1;
  }
  // Keeps the failure count live so the compiler cannot drop the catch-and-count work.
  benchmark::DoNotOptimize(failures);
  // kIsRate divides the iteration count by elapsed time, giving validations per second.
  state.counters["validations/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_EmailValidator(benchmark::State& state) { validateMix<corvanta::EmailValidator>(state, kEmails); }
void BM_PasswordValidator(benchmark::State& state) {
  validateMix<corvanta::PasswordValidator>(state, kPasswords);
}

BENCHMARK(BM_EmailValidator);
BENCHMARK(BM_PasswordValidator);

}  // namespace

int main(int argc, char** argv) {
  corvanta::bench::GoalReporter reporter;
  // A failed run ends with status 1 before any goal is checked.
  if (!corvanta::bench::run(argc, argv, reporter)) return 1;
  for (const char* name : {"BM_EmailValidator", "BM_PasswordValidator"}) {
    // A benchmark with no recorded time is skipped rather than judged.
    if (auto perValidation = reporter.seconds(name)) {
      // Seconds are scaled by 1e9, so 2.5e-6 s per validation becomes 2,500 ns against the 10,000
      // ns limit.
      corvanta::bench::GoalReporter::valueGoal(std::string(name) + " time per validation", *perValidation, 10000,
                                               "ns", 1e9);
    }
  }
  return 0;
}

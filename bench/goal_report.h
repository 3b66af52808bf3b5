#pragma once
// What every bench program shares: its benchmarks' repetitions run interleaved (each round runs
// every benchmark once, in a shuffled order), so a baseline and the code measured against it see
// the same machine load; each repetition's real time per iteration and counters are kept; goals
// are printed from the medians, with the spread, as
//   <what> = <figure> (goal <= <limit>)
//     median of N interleaved repetitions; ...spread...
//
//   int main(int argc, char** argv) {
//     corvanta::bench::GoalReporter reporter;
//     if (!corvanta::bench::run(argc, argv, reporter)) return 1;
//     reporter.ratioGoal("flowOn item / asio::post", "FlowItem_Runtime", "FlowItem_AsioPost", 1.5);
//   }
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvanta::bench {

// Repetitions when the command line does not say.
inline constexpr int kDefaultRepetitions = 9;

// Median and quartiles of a set of figures.
struct Spread {
  double median = 0;
  double low = 0;   // first quartile
  double high = 0;  // third quartile
  std::size_t count = 0;
};

// Runs the two sides of one round, `first` first on even rounds and `second` first on odd
// ones, so that neither side always meets the machine in the state the other left it in.
template <class First, class Second>
void inAlternatingOrder(int round, First&& first, Second&& second) {
  if (round % 2 == 0) {
    first();
    second();
  } else {
    second();
    first();
  }
}

// Runs every side of one round once, starting with side `round` (modulo their count) and going
// on in turn, so that each side meets every position in the round as often as the others.
inline void inRotatingOrder(int round, const std::vector<std::function<void()>>& sides) {
  const std::size_t count = sides.size();
  for (std::size_t k = 0; k < count; ++k) sides[(k + static_cast<std::size_t>(round)) % count]();
}

inline Spread spreadOf(std::vector<double> values) {
  Spread s;
  s.count = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  auto at = [&](double q) {
    double position = q * static_cast<double>(values.size() - 1);
    auto below = static_cast<std::size_t>(position);
    std::size_t above = std::min(below + 1, values.size() - 1);
    double fraction = position - static_cast<double>(below);
    return values[below] + (values[above] - values[below]) * fraction;
  };
  s.median = at(0.5);
  s.low = at(0.25);
  s.high = at(0.75);
  return s;
}

// The goal line of `ours` against `theirs` measured in paired rounds (round i of each side ran
// together): the ratio of the medians, then each side's median and quartiles and the quartiles of
// the per-round ratios. Without a limit, a line for the record. `rounds` says what a round was.
inline void printPairedRatio(const std::string& what, const std::vector<double>& ours,
                             const std::vector<double>& theirs, std::optional<double> limit, const char* unit,
                             const std::string& rounds, const char* oursName, const char* theirsName) {
  std::vector<double> perRound;
  for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) perRound.push_back(ours[i] / theirs[i]);
  const Spread a = spreadOf(ours);
  const Spread b = spreadOf(theirs);
  const Spread r = spreadOf(perRound);
  if (limit) {
    std::printf("%s = %.3f (goal <= %.2f)\n", what.c_str(), a.median / b.median, *limit);
  } else {
    std::printf("%s = %.3f (no goal)\n", what.c_str(), a.median / b.median);
  }
  std::printf("  median of %zu %s; %s %.3f %s (quartiles %.3f-%.3f), %s %.3f %s (quartiles %.3f-%.3f); per-round "
              "ratio quartiles %.3f-%.3f\n",
              a.count, rounds.c_str(), oursName, a.median, unit, a.low, a.high, theirsName, b.median, unit, b.low,
              b.high, r.low, r.high);
}

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      auto& record = records_[run.run_name.str()];
      record.seconds.push_back(run.GetAdjustedRealTime() * secondsPer(run.time_unit));
      for (const auto& [name, counter] : run.counters) record.counters[name].push_back(counter.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Real time per iteration of one benchmark (its full name, arguments included), in seconds.
  std::optional<Spread> seconds(const std::string& name) const {
    auto it = records_.find(name);
    if (it == records_.end() || it->second.seconds.empty()) return std::nullopt;
    return spreadOf(it->second.seconds);
  }
  std::optional<Spread> counter(const std::string& name, const std::string& counterName) const {
    auto it = records_.find(name);
    if (it == records_.end()) return std::nullopt;
    auto c = it->second.counters.find(counterName);
    if (c == it->second.counters.end()) return std::nullopt;
    return spreadOf(c->second);
  }

  // `ours` over `baseline`, from the medians of their real times; the spread line gives each
  // side's median and quartiles and the quartiles of the round-by-round ratios.
  void ratioGoal(const std::string& what, const std::string& ours, const std::string& baseline,
                 double limit) const {
    auto a = seconds(ours);
    auto b = seconds(baseline);
    if (!a || !b || b->median <= 0) {
      std::printf("%s: not measured (run both %s and %s)\n", what.c_str(), ours.c_str(), baseline.c_str());
      return;
    }
    const auto& as = records_.at(ours).seconds;
    const auto& bs = records_.at(baseline).seconds;
    std::vector<double> rounds;
    for (std::size_t i = 0; i < std::min(as.size(), bs.size()); ++i) {
      if (bs[i] > 0) rounds.push_back(as[i] / bs[i]);
    }
    Spread r = spreadOf(rounds);
    std::printf("%s = %.2f (goal <= %.2f)\n", what.c_str(), a->median / b->median, limit);
    std::printf("  median of %zu interleaved repetitions; %s %s, %s %s; per-round ratio quartiles %.2f-%.2f\n",
                a->count, ours.c_str(), describeTime(*a).c_str(), baseline.c_str(), describeTime(*b).c_str(),
                r.low, r.high);
  }

  // A figure of its own against a limit (`scale` turns the recorded unit into the printed one).
  // An empty `unit` prints a plain ratio.
  static void valueGoal(const std::string& what, const Spread& figure, double limit, const std::string& unit,
                        double scale = 1.0) {
    const std::string suffix = unit.empty() ? "" : " " + unit;
    std::printf("%s = %.2f%s (goal <= %.2f%s)\n", what.c_str(), figure.median * scale, suffix.c_str(), limit,
                suffix.c_str());
    std::printf("  median of %zu interleaved repetitions; quartiles %.2f-%.2f%s\n", figure.count,
                figure.low * scale, figure.high * scale, suffix.c_str());
  }

  static std::string describeTime(const Spread& s) {
    char text[96];
    std::snprintf(text, sizeof text, "%.1f us (quartiles %.1f-%.1f)", s.median * 1e6, s.low * 1e6, s.high * 1e6);
    return text;
  }

 private:
  struct Record {
    std::vector<double> seconds;
    std::map<std::string, std::vector<double>> counters;
  };
  static double secondsPer(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      case benchmark::kSecond: return 1.0;
    }
    return 1e-9;
  }
  std::map<std::string, Record> records_;
};

// Runs the benchmarks with interleaved repetitions (kDefaultRepetitions unless the command line
// gives --benchmark_repetitions; flags given on the command line win). False on a bad flag.
inline bool run(int argc, char** argv, GoalReporter& reporter) {
  static std::string repetitions = "--benchmark_repetitions=" + std::to_string(kDefaultRepetitions);
  static std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args;
  args.push_back(argv[0]);
  args.push_back(repetitions.data());
  args.push_back(interleave.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n");
  return true;
}

}  // namespace corvanta::bench

// Decoding a typical answer of about 1 KB into UserResponse, beside nlohmann::json::parse of the
// same bytes into a DOM. The goal is a ratio of at most 1.0: the typed decode costs no more than
// a bare DOM parse.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "corvanta/data/core/json/json.h"
#include "corvanta/models/remote/user/user_response.h"

namespace {

const std::string& answerText() {
  static const std::string text = R"({
    "post_url": {
        "fields": {
            "AWSAccessKeyId": "AKIAIOSFODNN7EXAMPLE",
            "key": "users/6f1c2a9e-47b1-4a0e-9d55-3c8e2b7f0a11/profile-picture.jpg",
            "policy": "eyJleHBpcmF0aW9uIjoiMjAyNi0xMi0xMlQxOTowMDowMFoiLCJjb25kaXRpb25zIjpbeyJidWNrZXQiOiJjb3J2YW50YS11cGxvYWRzIn0sWyJzdGFydHMtd2l0aCIsIiRrZXkiLCJ1c2Vycy8iXSx7ImFjbCI6InByaXZhdGUifSxbImNvbnRlbnQtbGVuZ3RoLXJhbmdlIiwwLDUyNDI4ODBdXX0=",
            "signature": "bWFkZSB1cCBzaWduYXR1cmUgZm9yIGJlbmNo"
        },
        "url": "https://corvanta-uploads.s3.amazonaws.com/"
    },
    "read_url": "https://corvanta-uploads.s3.amazonaws.com/users/6f1c2a9e-47b1-4a0e-9d55-3c8e2b7f0a11/profile-picture.jpg?AWSAccessKeyId=AKIAIOSFODNN7EXAMPLE&Expires=1765566000&Signature=dGhpcyBpcyBub3QgYSBzaWduYXR1cmU%3D",
    "user": {
        "email": "ann.example@example.com",
        "enable_notifications": true,
        "id": 4217,
        "name": "Ann \u00c9lise Example",
        "profile_picture": "users/6f1c2a9e-47b1-4a0e-9d55-3c8e2b7f0a11/profile-picture.jpg",
        "push_id": "fcm:APA91bHPRgkF3JUikC4ENAHEeMrd41Zxv3hVZjC9KtT8OvPVGJ-hQMRKRrZuJAEcl7B338qju59zJMjw2DELjzEvxwYv7hH5Ynpc1ODQ0aT4U4OFEeco8ohsN5PjL1iC2dNtk2BAokeMCg2ZXKqpc8FXKmhX94kIxQ",
        "user_type": "premium"
    }
})";
  return text;
}

void BM_TypedDecode(benchmark::State& state) {
  const std::string& text = answerText();
  for (auto _ : state) {
    corvanta::UserResponse response = corvanta::json::sdkJson().decode<corvanta::UserResponse>(text);
    benchmark::DoNotOptimize(response);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TypedDecode);

void BM_NlohmannDomParse(benchmark::State& state) {
  const std::string& text = answerText();
  for (auto _ : state) {
    nlohmann::json dom = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(dom);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannDomParse);

// Prints the usual table, then the typed decode's time per answer over the DOM parse's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        perIteration_[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto typed = perIteration_.find("BM_TypedDecode");
    const auto dom = perIteration_.find("BM_NlohmannDomParse");
    if (typed != perIteration_.end() && dom != perIteration_.end() && dom->second > 0) {
      const double ratio = typed->second / dom->second;
      std::printf("typed decode / DOM parse = %.3f (goal <= 1.0): %s\n", ratio, ratio <= 1.0 ? "met" : "NOT met");
    }
  }

 private:
  std::map<std::string, double> perIteration_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

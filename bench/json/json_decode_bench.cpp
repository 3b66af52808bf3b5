// Decoding an answer into UserResponse, beside nlohmann::json::parse of the same bytes into a DOM:
// a typical answer of about 1 KB, and a 1 MB one (the same answer with a 1 MB upload policy).
// The goal for both is a ratio of at most 1.0: the typed decode costs no more than a bare DOM
// parse.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bench/goal_report.h"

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

// The typical answer (size 0), or the same answer grown to about `size` bytes through its policy.
const std::string& answerOfSize(std::int64_t size) {
  if (size == 0) return answerText();
  static const std::string big = [size] {
    const std::string& text = answerText();
    const std::string marker = "\"policy\": \"";
    std::size_t at = text.find(marker) + marker.size();
    std::string grown = text.substr(0, at);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t extra = static_cast<std::size_t>(size) - text.size();
    for (std::size_t i = 0; i < extra; ++i) grown.push_back(alphabet[(i * 7919) % alphabet.size()]);
    grown += text.substr(at);
    return grown;
  }();
  return big;
}

constexpr std::int64_t kLargeBody = 1 << 20;

void BM_TypedDecode(benchmark::State& state) {
  const std::string& text = answerOfSize(state.range(0));
  for (auto _ : state) {
    corvanta::UserResponse response = corvanta::json::sdkJson().decode<corvanta::UserResponse>(text);
    benchmark::DoNotOptimize(response);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TypedDecode)->Arg(0)->Arg(kLargeBody);

void BM_NlohmannDomParse(benchmark::State& state) {
  const std::string& text = answerOfSize(state.range(0));
  for (auto _ : state) {
    nlohmann::json dom = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(dom);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannDomParse)->Arg(0)->Arg(kLargeBody);

}  // namespace

int main(int argc, char** argv) {
  corvanta::bench::GoalReporter reporter;
  if (!corvanta::bench::run(argc, argv, reporter)) return 1;
  reporter.ratioGoal("typed decode / DOM parse, typical answer", "BM_TypedDecode/0", "BM_NlohmannDomParse/0", 1.0);
  reporter.ratioGoal("typed decode / DOM parse, 1 MB answer", "BM_TypedDecode/" + std::to_string(kLargeBody),
                     "BM_NlohmannDomParse/" + std::to_string(kLargeBody), 1.0);
  return 0;
}

#pragma once
// The process-wide container starts once per process and is never stopped, so every test that
// depends on whether it runs executes its body in a new process of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "corvanta/core/error/throwable.h"

namespace corvanta::testing {

// The child's failures reach the parent only through its stderr and exit code.
[[noreturn]] inline void exitWithChildResult() {
  const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = 0; i < result->total_part_count(); ++i) {
    const auto& part = result->GetTestPartResult(i);
    if (part.failed()) {
      std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                   part.summary());
    }
  }
  std::exit(result->Failed() ? 1 : 0);
}

template <class Body>
void inFreshProcess(Body body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes the program: nothing started
  EXPECT_EXIT(
      {
        try {
          body();
        } catch (...) {
          ADD_FAILURE() << "the body threw " << corvanta::errorText(std::current_exception());
        }
        exitWithChildResult();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace corvanta::testing

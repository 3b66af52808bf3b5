#pragma once
// Points the user's directories at a new temporary folder, so building the stores touches
// nothing of the machine's user.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace corvanta::testing {

inline std::string useTemporaryUserDirectories() {
  const char* base = std::getenv("CORVANTA_TEST_TMP");
  std::filesystem::create_directories(base ? base : "/tmp");
  std::string pattern = std::string(base ? base : "/tmp") + "/di-XXXXXX";
  const char* made = ::mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  ::setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
  ::setenv("XDG_DOCUMENTS_DIR", (pattern + "/documents").c_str(), 1);
  return pattern;
}

}  // namespace corvanta::testing

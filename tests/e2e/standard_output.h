#pragma once
// Standard output belongs to the host: the library writes nothing there. This records everything
// written to file descriptor 1 while it is alive (by any thread, through stdio or plain writes),
// so a test can check that it stayed empty.
//
//   StandardOutputCapture capture;
//   ... run the library ...
//   EXPECT_EQ(capture.finish(), "");
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace corvanta::testing {

class StandardOutputCapture {
 public:
  StandardOutputCapture() {
    std::fflush(stdout);
    std::FILE* file = std::tmpfile();
    if (!file) throw std::runtime_error("no temporary file for standard output");
    file_ = file;
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(file_), STDOUT_FILENO);
  }
  ~StandardOutputCapture() { finish(); }
  StandardOutputCapture(const StandardOutputCapture&) = delete;
  StandardOutputCapture& operator=(const StandardOutputCapture&) = delete;

  // Puts standard output back and answers what was written to it; empty after the first call.
  std::string finish() {
    if (!file_) return {};
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    std::string text;
    std::rewind(file_);
    char chunk[4096];
    std::size_t read = 0;
    while ((read = std::fread(chunk, 1, sizeof chunk, file_)) > 0) text.append(chunk, read);
    std::fclose(file_);
    file_ = nullptr;
    return text;
  }

 private:
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

}  // namespace corvanta::testing

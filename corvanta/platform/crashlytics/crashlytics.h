#pragma once
// This machine's stand-in for the crash reporter's log: a process-wide breadcrumb log that keeps
// the latest messages handed to it, bounded in size the way the crash reporter bounds its own.
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

class Crashlytics {
 public:
  // Bytes of messages kept; the oldest are dropped first, and a longer message is cut.
  static constexpr std::size_t kMaxLogBytes = 64 * 1024;
  // Error reports kept; the oldest are dropped first.
  static constexpr std::size_t kMaxErrorReports = 64;

  // The shared instance.
  static Crashlytics& crashlytics();

  // Adds a breadcrumb, unchanged (cut at kMaxLogBytes on a character boundary).
  void log(std::string_view message);
  // Records an error report (its text form).
  void recordError(const std::exception_ptr& error);

  // What is kept, oldest first.
  std::vector<std::string> logs() const;
  std::vector<std::string> errorReports() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> logs_;
  std::size_t logBytes_ = 0;
  std::deque<std::string> errorReports_;
};

}  // namespace corvanta

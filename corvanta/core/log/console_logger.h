#pragma once
// The console logger: entries at or above its level go to the console (standard error, through
// spdlog). The facade's global level operation changes its level.
#include <atomic>
#include <memory>

#include "corvanta/core/log/logger.h"

namespace spdlog {
class logger;
namespace sinks {
class sink;
}
}  // namespace spdlog

namespace corvanta {

class ConsoleLogger final : public Logger {
 public:
  // Writes to standard error.
  explicit ConsoleLogger(LogLevel level = LogLevel::Verbose);
  // Writes to the given sink (tests capture the output this way).
  ConsoleLogger(LogLevel level, std::shared_ptr<spdlog::sinks::sink> sink);
  ~ConsoleLogger() override;

  LogLevel level() const noexcept { return level_.load(std::memory_order_relaxed); }
  void setLevel(LogLevel level) noexcept { level_.store(level, std::memory_order_relaxed); }

  bool isLoggingDebug() const override { return takes(LogLevel::Debug); }
  bool isLoggingError() const override { return takes(LogLevel::Error); }
  bool isLoggingInfo() const override { return takes(LogLevel::Info); }
  bool isLoggingVerbose() const override { return takes(LogLevel::Verbose); }
  bool isLoggingWarning() const override { return takes(LogLevel::Warn); }

  void debug(std::string_view tag, std::string_view msg) const override;
  void error(std::string_view tag, std::string_view msg, const std::exception_ptr& t) const override;
  void info(std::string_view tag, std::string_view msg) const override;
  void verbose(std::string_view tag, std::string_view msg) const override;
  void warn(std::string_view tag, std::string_view msg, const std::exception_ptr& t) const override;

 private:
  bool takes(LogLevel entry) const noexcept { return entry >= level(); }
  void write(LogLevel entry, std::string_view tag, std::string_view msg, const std::exception_ptr& t) const;

  std::atomic<LogLevel> level_;
  std::shared_ptr<spdlog::logger> out_;
};

}  // namespace corvanta

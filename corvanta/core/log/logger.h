#pragma once
// The logging facade's interfaces: which levels a logger takes, and the five entry points.
#include <exception>
#include <string_view>

namespace corvanta {

enum class LogLevel { Verbose, Debug, Info, Warn, Error, Off };

class LogLevelController {
 public:
  virtual ~LogLevelController() = default;
  virtual bool isLoggingDebug() const = 0;
  virtual bool isLoggingError() const = 0;
  virtual bool isLoggingInfo() const = 0;
  virtual bool isLoggingVerbose() const = 0;
  virtual bool isLoggingWarning() const = 0;
};

// Loggers are shared by every thread that logs, so each must be safe to call concurrently. The
// facade calls an entry point only when the logger takes its level.
class Logger : public LogLevelController {
 public:
  virtual void debug(std::string_view tag, std::string_view msg) const = 0;
  virtual void error(std::string_view tag, std::string_view msg, const std::exception_ptr& t) const = 0;
  virtual void info(std::string_view tag, std::string_view msg) const = 0;
  virtual void verbose(std::string_view tag, std::string_view msg) const = 0;
  virtual void warn(std::string_view tag, std::string_view msg, const std::exception_ptr& t) const = 0;
};

}  // namespace corvanta

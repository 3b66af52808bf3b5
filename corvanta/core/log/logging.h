#pragma once
// The logging facade: one process-wide list of loggers, replaced as a whole by an atomic swap so
// that a thread that logs sees either the old list or the new one, never a partly built one.
// Before any change the list holds one console logger that takes every level.
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

#include "corvanta/core/log/logger.h"

namespace corvanta {

using LoggerList = std::vector<std::shared_ptr<Logger>>;

class Logging {
 public:
  Logging() = delete;

  // The list a process starts with: one console logger on standard error, every level.
  static LoggerList defaultLoggers();

  static std::shared_ptr<const LoggerList> loggers();
  static void setLoggers(LoggerList loggers);
  // Copies the list, appends the logger and swaps the copy in; a concurrent change in between
  // makes it start again from the newer list, so no appended logger is lost.
  static void addLogger(std::shared_ptr<Logger> logger);
  // Sets the level of every console logger in the list; other loggers keep theirs.
  static void setLogLevel(LogLevel level);

  // Whether any logger in the list takes the level (asked of the current list on each call).
  static bool isLoggingVerbose();
  static bool isLoggingDebug();
  static bool isLoggingInfo();
  static bool isLoggingWarning();
  static bool isLoggingError();

  // Hand the entry to every logger that takes its level.
  static void verbose(std::string_view tag, std::string_view msg);
  static void debug(std::string_view tag, std::string_view msg);
  static void info(std::string_view tag, std::string_view msg);
  static void warn(std::string_view tag, std::string_view msg, const std::exception_ptr& t = nullptr);
  static void error(std::string_view tag, std::string_view msg, const std::exception_ptr& t = nullptr);
};

}  // namespace corvanta

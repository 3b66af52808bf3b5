/*
 * Implements the console logger. Each entry point passes its own fixed level to write, which drops
 * entries below the current level and prints the rest as "[tag] message" through a spdlog logger
 * that is never registered with spdlog. When an error is given, its text follows on a second line.
 * The spdlog logger itself lets every level through, so level_ alone filters, and a setLevel call
 * applies from the next entry on.
 */
#include "corvanta/core/log/console_logger.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <string>

#include "corvanta/core/error/throwable.h"

namespace corvanta {
namespace {

spdlog::level::level_enum toSpdlog(LogLevel level) {
  switch (level) {
    case LogLevel::Verbose:
      return spdlog::level::trace;
    case LogLevel::Debug:
      return spdlog::level::debug;
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warn:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
    // No entry point passes Off; it falls through to spdlog's off level.
    case LogLevel::Off:
      break;
  }
  return spdlog::level::off;
}

}  // namespace

ConsoleLogger::ConsoleLogger(LogLevel level)
    : ConsoleLogger(level, std::make_shared<spdlog::sinks::stderr_sink_mt>()) {}

ConsoleLogger::ConsoleLogger(LogLevel level, std::shared_ptr<spdlog::sinks::sink> sink)
    // Not registered with spdlog: a host that uses spdlog itself keeps its own registry.
    : level_(level), out_(std::make_shared<spdlog::logger>("corvanta", std::move(sink))) {
  out_->set_level(spdlog::level::trace);  // the level setting above decides
  // Each line starts with the date and time to the millisecond, then the level name.
  out_->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
}

ConsoleLogger::~ConsoleLogger() = default;

void ConsoleLogger::write(LogLevel entry, std::string_view tag, std::string_view msg,
                          const std::exception_ptr& t) const {
  // Checked again here, so a direct call below the level prints nothing.
  if (!takes(entry)) return;
  if (t) {
    out_->log(toSpdlog(entry), "[{}] {}\n{}", tag, msg, errorText(t));
  } else {
    out_->log(toSpdlog(entry), "[{}] {}", tag, msg);
  }
}

void ConsoleLogger::debug(std::string_view tag, std::string_view msg) const {
  write(LogLevel::Debug, tag, msg, nullptr);
}
void ConsoleLogger::error(std::string_view tag, std::string_view msg, const std::exception_ptr& t) const {
  write(LogLevel::Error, tag, msg, t);
}
void ConsoleLogger::info(std::string_view tag, std::string_view msg) const {
  write(LogLevel::Info, tag, msg, nullptr);
}
void ConsoleLogger::verbose(std::string_view tag, std::string_view msg) const {
  write(LogLevel::Verbose, tag, msg, nullptr);
}
void ConsoleLogger::warn(std::string_view tag, std::string_view msg, const std::exception_ptr& t) const {
  write(LogLevel::Warn, tag, msg, t);
}

}  // namespace corvanta

#pragma once
// Hands info, warn and error entries to the crash reporter's log: the message only, unchanged
// (the tag and the error are not passed on, and no error report is recorded). Its levels are
// fixed; the facade's global level does not change them.
#include "corvanta/core/log/logger.h"

namespace corvanta {

class CrashlyticsLogger final : public Logger {
 public:
  void debug(std::string_view tag, std::string_view msg) const override;
  void error(std::string_view tag, std::string_view msg, const std::exception_ptr& t) const override;
  void info(std::string_view tag, std::string_view msg) const override;
  void verbose(std::string_view tag, std::string_view msg) const override;
  void warn(std::string_view tag, std::string_view msg, const std::exception_ptr& t) const override;

  bool isLoggingDebug() const override { return false; }
  bool isLoggingError() const override { return true; }
  bool isLoggingInfo() const override { return true; }
  bool isLoggingVerbose() const override { return false; }
  bool isLoggingWarning() const override { return true; }
};

}  // namespace corvanta

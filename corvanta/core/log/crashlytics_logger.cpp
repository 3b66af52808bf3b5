/*
 * Each of info, warn and error makes one Crashlytics::crashlytics().log call with the message
 * alone, while debug and verbose return at once.
 */
#include "corvanta/core/log/crashlytics_logger.h"

#include "corvanta/platform/crashlytics/crashlytics.h"

namespace corvanta {

// Empty, in line with isLoggingDebug answering false, so even a direct call records nothing.
void CrashlyticsLogger::debug(std::string_view, std::string_view) const {}

void CrashlyticsLogger::error(std::string_view, std::string_view msg, const std::exception_ptr&) const {
  Crashlytics::crashlytics().log(msg);
}

void CrashlyticsLogger::info(std::string_view, std::string_view msg) const {
  Crashlytics::crashlytics().log(msg);
}

void CrashlyticsLogger::verbose(std::string_view, std::string_view) const {}

void CrashlyticsLogger::warn(std::string_view, std::string_view msg, const std::exception_ptr&) const {
  Crashlytics::crashlytics().log(msg);
}

}  // namespace corvanta

/*
 * A single function-local instance whose setUpLogger reconfigures the process-wide Logging list.
 */
#include "corvanta/core/log/sdk_logger.h"

#include <memory>

#include "corvanta/core/log/crashlytics_logger.h"
#include "corvanta/core/log/logging.h"

namespace corvanta {

SdkLogger& SdkLogger::shared() {
  static SdkLogger instance;
  return instance;
}

void SdkLogger::setUpLogger(bool isDebugEnabled) const {
  if (!isDebugEnabled) Logging::addLogger(std::make_shared<CrashlyticsLogger>());
  // setLogLevel reaches only console loggers, so Off leaves the CrashlyticsLogger taking info,
  // warn and error.
  Logging::setLogLevel(isDebugEnabled ? LogLevel::Verbose : LogLevel::Off);
}

}  // namespace corvanta

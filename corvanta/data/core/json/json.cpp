#include "corvanta/data/core/json/json.h"

namespace corvanta::json {

const Json& sdkJson() {
  static const Json instance([] {
    JsonConfiguration configuration;
    configuration.ignoreUnknownKeys = true;
    configuration.isLenient = true;
    configuration.coerceInputValues = true;
    configuration.allowSpecialFloatingPointValues = true;
    configuration.prettyPrint = true;
    return configuration;
  }());
  return instance;
}

}  // namespace corvanta::json

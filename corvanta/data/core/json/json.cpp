#include "corvanta/data/core/json/json.h"

#include "corvanta/core/no_destroy.h"

namespace corvanta::json {

const Json& sdkJson() {
  // Never destroyed: a pool thread may still be decoding an answer while the process exits.
  static const NoDestroy<Json> instance([] {
    JsonConfiguration configuration;
    configuration.ignoreUnknownKeys = true;
    configuration.isLenient = true;
    configuration.coerceInputValues = true;
    configuration.allowSpecialFloatingPointValues = true;
    configuration.prettyPrint = true;
    return configuration;
  }());
  return *instance;
}

}  // namespace corvanta::json

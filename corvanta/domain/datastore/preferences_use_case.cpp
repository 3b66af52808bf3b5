/*
 * Streams the stored settings from DataStoreApi::settings as one success item per AppInfo; when
 * the collector lags, only the newest value waits.
 */
#include "corvanta/domain/datastore/preferences_use_case.h"

#include <utility>

#include "corvanta/domain/result_stream.h"

namespace corvanta {

PreferencesUseCase::PreferencesUseCase(std::shared_ptr<DataStoreApi> api,
                                       std::shared_ptr<Dispatcher> dispatcher)
    : DataStoreUseCase(std::move(api), std::move(dispatcher)) {}

Flow<ResultState<AppInfo>> PreferencesUseCase::invoke() const {
  auto operation = [api = api()]() { return api->settings(); };
  // AppInfo is named explicitly because the helper cannot deduce its value type.
  return continuingResultStream<AppInfo>(std::move(operation), dispatcher());
}

}  // namespace corvanta

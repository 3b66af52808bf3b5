/*
 * Saves an AppInfo through DataStoreApi::save and reports the outcome on the use case's dispatcher
 * as one Unit success item or one failure item.
 */
#include "corvanta/domain/datastore/save_preferences_use_case.h"

#include <utility>

#include "corvanta/domain/result_stream.h"

namespace corvanta {

SavePreferencesUseCase::SavePreferencesUseCase(std::shared_ptr<DataStoreApi> api,
                                               std::shared_ptr<Dispatcher> dispatcher)
    : DataStoreUseCase(std::move(api), std::move(dispatcher)) {}

Flow<ResultState<Unit>> SavePreferencesUseCase::invoke(AppInfo appInfo) const {
  // The settings are moved into the operation, so each collection saves the same values.
  auto operation = [api = api(), appInfo = std::move(appInfo)]() { return api->save(appInfo); };
  return singleResultStream(std::move(operation), dispatcher());
}

}  // namespace corvanta

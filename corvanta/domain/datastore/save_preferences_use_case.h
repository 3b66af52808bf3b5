#pragma once
// Saves the settings.
#include <memory>

#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/model/result_state.h"
#include "corvanta/core/model/value.h"
#include "corvanta/domain/datastore/data_store_use_case.h"
#include "corvanta/models/datastore/app_info.h"

namespace corvanta {

class SavePreferencesUseCase final : public DataStoreUseCase {
 public:
  SavePreferencesUseCase(std::shared_ptr<DataStoreApi> api, std::shared_ptr<Dispatcher> dispatcher);

  // A cold stream: nothing runs until it is collected, and every collection runs anew.
  Flow<ResultState<Unit>> invoke(AppInfo appInfo) const;
};

}  // namespace corvanta

#pragma once
// The stored settings: the current ones first, then one item per change, for as long as the
// host collects.
#include <memory>

#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/model/result_state.h"
#include "corvanta/domain/datastore/data_store_use_case.h"
#include "corvanta/models/datastore/app_info.h"

namespace corvanta {

class PreferencesUseCase final : public DataStoreUseCase {
 public:
  PreferencesUseCase(std::shared_ptr<DataStoreApi> api, std::shared_ptr<Dispatcher> dispatcher);

  // A cold stream: nothing runs until it is collected, and every collection runs anew.
  Flow<ResultState<AppInfo>> invoke() const;
};

}  // namespace corvanta

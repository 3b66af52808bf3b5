#pragma once
// Base of the two preference use cases: each calls DataStoreApi.
#include <memory>
#include <utility>

#include "corvanta/data/core/datastore/data_store_api.h"
#include "corvanta/domain/use_case_source.h"

namespace corvanta {

class DataStoreUseCase : public UseCaseSource<DataStoreApi> {
 public:
  const std::shared_ptr<DataStoreApi>& api() const noexcept { return source(); }

 protected:
  DataStoreUseCase(std::shared_ptr<DataStoreApi> api, std::shared_ptr<Dispatcher> dispatcher)
      : UseCaseSource(std::move(api), std::move(dispatcher), "api") {}
};

}  // namespace corvanta

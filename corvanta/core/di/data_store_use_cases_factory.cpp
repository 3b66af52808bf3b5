/*
 * Hands out the two preference use cases by looking each one up in the process-wide container on
 * every call, keeping no instance itself.
 */
#include "corvanta/core/di/data_store_use_cases_factory.h"

namespace corvanta {

DataStoreUseCasesFactory& DataStoreUseCasesFactory::shared() noexcept {
  static NoDestroy<DataStoreUseCasesFactory> factory;  // used until the process has ended
  return *factory;
}

std::shared_ptr<PreferencesUseCase> DataStoreUseCasesFactory::preferencesUseCase() const {
  return getContainer().get<PreferencesUseCase>();
}

std::shared_ptr<SavePreferencesUseCase> DataStoreUseCasesFactory::savePreferencesUseCase() const {
  return getContainer().get<SavePreferencesUseCase>();
}

}  // namespace corvanta

#pragma once
// The host's way to the preference use cases. Every property is a new look-up in the process-wide
// container, which builds the use case (and whatever it needs) at the first read and answers the
// same object afterwards; the factory keeps nothing. Before the start every read fails with
// ContainerNotStartedException.
#include <memory>

#include "corvanta/core/di/container_component.h"
#include "corvanta/core/no_destroy.h"
#include "corvanta/domain/datastore/preferences_use_case.h"
#include "corvanta/domain/datastore/save_preferences_use_case.h"

namespace corvanta {

class DataStoreUseCasesFactory final : public ContainerComponent {
 public:
  // The one factory object of the process.
  static DataStoreUseCasesFactory& shared() noexcept;

  std::shared_ptr<PreferencesUseCase> preferencesUseCase() const;
  std::shared_ptr<SavePreferencesUseCase> savePreferencesUseCase() const;

 private:
  DataStoreUseCasesFactory() = default;
  friend class NoDestroy<DataStoreUseCasesFactory>;
};

}  // namespace corvanta

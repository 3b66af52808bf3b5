/*
 * Keeps the single preferences store of the process behind a mutex and creates it lazily. It also
 * supplies the Documents-based path producer that createDataStore hands to the store.
 */
#include "corvanta/data/core/datastore/data_store_setup.h"

#include <mutex>

#include "corvanta/core/error/throwable.h"
#include "corvanta/core/no_destroy.h"

namespace corvanta {
namespace {

std::mutex& storeLock() {
  static std::mutex lock;
  return lock;
}

// Never destroyed: the settings stream may still be reading it while the process exits.
std::shared_ptr<PreferencesStore>& storeHolder() {
  static NoDestroy<std::shared_ptr<PreferencesStore>> store;
  return *store;
}

}  // namespace

std::shared_ptr<PreferencesStore> getDataStore(std::function<std::string()> producePath) {
  // Concurrent first calls serialize here, so only one store is ever built.
  std::lock_guard lock(storeLock());
  auto& store = storeHolder();
  // Once the store exists, the `producePath` of a later call is dropped unused.
  if (!store) store = std::make_shared<PreferenceDataStore>(std::move(producePath));
  return store;
}

std::shared_ptr<PreferencesStore> createDataStore() {
  return getDataStore([] { return documentsPreferencesPath(); });
}

std::string documentsPreferencesPath(const EnvironmentLookup& env) {
  auto documents = documentsDirectory(env);
  if (!documents) {
    throw IllegalArgumentException(std::optional<std::string>(noDocumentsDirectoryMessage("the settings file")));
  }
  // For example, with XDG_DOCUMENTS_DIR unset and HOME=/home/u, this gives
  // /home/u/Documents/corvanta.preferences_pb.
  return *documents + "/" + kPreferencesFileName;
}

}  // namespace corvanta

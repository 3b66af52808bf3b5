#pragma once
// The one preferences store of the process.
#include <functional>
#include <memory>
#include <string>

#include "corvanta/data/core/database/user_directories.h"
#include "corvanta/data/core/datastore/preferences_store.h"

namespace corvanta {

inline constexpr const char* kPreferencesFileName = "corvanta.preferences_pb";

// The store of the process: made by the first call; every later call returns it and never calls
// its own `producePath`. The path is produced at the store's first read or write.
std::shared_ptr<PreferencesStore> getDataStore(std::function<std::string()> producePath);

// getDataStore with this platform's path: the user's Documents directory + "/corvanta.preferences_pb".
std::shared_ptr<PreferencesStore> createDataStore();

// This platform's path producer; IllegalArgumentException naming XDG_DOCUMENTS_DIR and HOME when
// there is no Documents directory.
std::string documentsPreferencesPath(const EnvironmentLookup& env = processEnvironment);

}  // namespace corvanta

#pragma once
// The settings kept in the preferences store, as a stream of AppInfo and a save.
#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/coroutines/task.h"
#include "corvanta/models/datastore/app_info.h"

namespace corvanta {

class DataStoreApi {
 public:
  virtual ~DataStoreApi() = default;
  // The current settings first, then the settings after each save that changed the file.
  // Collection never ends on its own.
  virtual Flow<AppInfo> settings() const = 0;
  // Saves the flag and the type, and the token when there is one (an absent token keeps the
  // stored token).
  virtual Task<void> save(AppInfo settings) = 0;
  // Saves `settings` as save() does, but only while the stored settings are still `expected`;
  // true when it saved. A copy made from an older read so never undoes a newer save. The store's
  // own form is one edit; this default (for stores that cannot edit conditionally, such as a
  // host's) reads the current settings and then saves, as two steps.
  virtual Task<bool> saveIfCurrent(AppInfo expected, AppInfo settings);
};

}  // namespace corvanta

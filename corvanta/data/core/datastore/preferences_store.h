#pragma once
// The preferences store: a key-value store persisted as one protobuf file, read as a stream of
// snapshots and changed by edit transactions.
//
// - data(): the current content first (read from the file the first time it is needed), then
//   each new content after an edit through this store changed it; a collector slower than the
//   edits gets only the newest content. Collection never ends on its own.
// - updateData(transform): edits are queued and applied one at a time; each reads the file,
//   hands a copy to `transform` (run in the caller's context), and when the result differs writes
//   it (scratch file, then one atomic rename) before it becomes current. An edit that changes
//   nothing writes and emits nothing. A failed write leaves the file and the content as they were.
// File work runs on the store's dispatcher while the caller waits.
#include <functional>
#include <memory>

#include "corvanta/core/coroutines/async_mutex.h"
#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/coroutines/state_flow.h"
#include "corvanta/core/coroutines/task.h"
#include "corvanta/data/core/datastore/preferences.h"
#include "corvanta/data/core/datastore/preferences_file.h"

namespace corvanta {

class PreferencesStore {
 public:
  using Transform = std::function<Task<Preferences>(Preferences)>;

  virtual ~PreferencesStore() = default;
  virtual Flow<Preferences> data() const = 0;
  // Completes with the new content after it is written (at once when nothing changed).
  virtual Task<Preferences> updateData(Transform transform) = 0;
};

// One edit: `change` works on a mutable copy of the current content.
Task<Preferences> edit(std::shared_ptr<PreferencesStore> store, std::function<void(MutablePreferences&)> change);

class PreferenceDataStore final : public PreferencesStore {
 public:
  explicit PreferenceDataStore(PreferencesFile::PathProducer producePath,
                               std::shared_ptr<PreferencesFileSystem> fileSystem = PreferencesFileSystem::standard(),
                               std::shared_ptr<Dispatcher> dispatcher = nullptr);

  Flow<Preferences> data() const override;
  Task<Preferences> updateData(Transform transform) override;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
  Flow<Preferences> data_;  // one content stream per store
};

}  // namespace corvanta

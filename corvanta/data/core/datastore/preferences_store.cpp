#include "corvanta/data/core/datastore/preferences_store.h"

#include "corvanta/core/coroutines/dispatchers.h"
#include "corvanta/core/coroutines/with_context.h"

namespace corvanta {

// Temporaries are kept out of co_await expressions: g++ 12 mishandles their lifetime there.

// The content is held as a pointer so that every new content is a distinct value of the state,
// even when it equals an earlier one; null until the file has been read.
using ContentPointer = std::shared_ptr<const Preferences>;

struct PreferenceDataStore::Core {
  Core(PreferencesFile::PathProducer producePath, std::shared_ptr<PreferencesFileSystem> fileSystem,
       std::shared_ptr<Dispatcher> storeDispatcher)
      : file(std::move(producePath), std::move(fileSystem)),
        dispatcher(storeDispatcher ? std::move(storeDispatcher) : Dispatchers::defaultDispatcher()) {}

  PreferencesFile file;
  std::shared_ptr<Dispatcher> dispatcher;
  MutableStateFlow<ContentPointer> content{ContentPointer()};
  AsyncMutex edits;
};

namespace {

using Core = PreferenceDataStore::Core;

Task<Preferences> readFile(std::shared_ptr<Core> core) { co_return core->file.read(); }

Task<void> writeFile(std::shared_ptr<Core> core, Preferences content) {
  core->file.write(content);
  co_return;
}

// Reads the file into memory unless an earlier read or an edit already put content there.
Task<void> ensureContent(std::shared_ptr<Core> core) {
  if (core->content.value()) co_return;
  Task<Preferences> reading = withContext(core->dispatcher, readFile(core));
  Preferences read = co_await std::move(reading);
  // An edit that finished meanwhile holds newer content than this read: keep the edit's.
  core->content.compareAndSet(ContentPointer(), std::make_shared<const Preferences>(std::move(read)));
}

Task<void> emitContent(FlowCollector<Preferences> out, ContentPointer content) {
  if (content) co_await out.emit(*content);
}

Task<void> collectContent(std::shared_ptr<Core> core, FlowCollector<Preferences> out) {
  Task<void> reading = ensureContent(core);
  co_await std::move(reading);
  FlowCollector<ContentPointer> forward([out](ContentPointer content) { return emitContent(out, std::move(content)); });
  Task<void> collecting = core->content.asFlow().collect(std::move(forward));
  co_await std::move(collecting);
}

Task<Preferences> applyEdit(std::shared_ptr<Core> core, PreferencesStore::Transform transform) {
  Task<AsyncMutex::Guard> queued = core->edits.scopedLock();
  AsyncMutex::Guard turn = co_await std::move(queued);
  // Always from the file, also when the content is in memory.
  Task<Preferences> reading = withContext(core->dispatcher, readFile(core));
  Preferences current = co_await std::move(reading);
  Task<Preferences> transforming = transform(current);
  Preferences updated = co_await std::move(transforming);
  if (updated == current) co_return updated;
  Task<void> writing = withContext(core->dispatcher, writeFile(core, updated));
  co_await std::move(writing);
  core->content.setValue(std::make_shared<const Preferences>(updated));
  co_return updated;
}

Task<Preferences> applyChange(Preferences current, std::function<void(MutablePreferences&)> change) {
  MutablePreferences copy(current);
  change(copy);
  co_return copy.toPreferences();
}

}  // namespace

PreferenceDataStore::PreferenceDataStore(PreferencesFile::PathProducer producePath,
                                         std::shared_ptr<PreferencesFileSystem> fileSystem,
                                         std::shared_ptr<Dispatcher> dispatcher)
    : core_(std::make_shared<Core>(std::move(producePath), std::move(fileSystem), std::move(dispatcher))),
      data_([core = core_](FlowCollector<Preferences> out) { return collectContent(core, std::move(out)); }) {}

Flow<Preferences> PreferenceDataStore::data() const { return data_; }

Task<Preferences> PreferenceDataStore::updateData(Transform transform) { return applyEdit(core_, std::move(transform)); }

Task<Preferences> edit(std::shared_ptr<PreferencesStore> store, std::function<void(MutablePreferences&)> change) {
  return store->updateData([change](Preferences current) { return applyChange(std::move(current), change); });
}

}  // namespace corvanta

/*
 * Converts between the preferences store's content and AppInfo through three keys: the first-time
 * flag, the token and the type. toAppInfo reads the keys and also feeds the settings stream.
 * writeSettings writes them for both the plain save and the conditional one. The conditional save
 * compares inside the store's updateData transform, so the check and the write see the same
 * content, and a shared flag tells it afterwards whether the write happened.
 */
#include "corvanta/data/core/datastore/data_store_api_impl.h"

#include "corvanta/core/no_destroy.h"

namespace corvanta {
namespace {

// The keys are never destroyed: a settings read may still run while the process exits.
const PreferenceKey<bool>& isFirstTimeKey() {
  // Built on the first call; the initialization of a function-local static runs once, even when
  // threads race.
  static const NoDestroy<PreferenceKey<bool>> key(booleanKey("isFirstTime"));
  return *key;
}
const PreferenceKey<std::string>& tokenKey() {
  static const NoDestroy<PreferenceKey<std::string>> key(stringKey(DataStoreApiImpl::kTokenKeyName));
  return *key;
}
const PreferenceKey<std::string>& typeKey() {
  static const NoDestroy<PreferenceKey<std::string>> key(stringKey("type"));
  return *key;
}

// Temporaries stay out of co_await expressions: g++ 12 mishandles their lifetime there.
void writeSettings(MutablePreferences& preferences, const AppInfo& settings) {
  preferences.set(isFirstTimeKey(), settings.isFirstTime());
  // Nothing is removed when the token is absent, so the stored token survives.
  if (settings.token()) preferences.set(tokenKey(), *settings.token());
  // Stored as the type's name, which toAppInfo turns back with valueOf.
  preferences.set(typeKey(), std::string(settings.localType().name()));
}

Task<void> saveSettings(std::shared_ptr<PreferencesStore> store, AppInfo settings) {
  // Captures the settings by value, so the change still holds them when the edit runs after this
  // frame.
  std::function<void(MutablePreferences&)> change = [settings](MutablePreferences& preferences) {
    writeSettings(preferences, settings);
  };
  Task<Preferences> edited = edit(std::move(store), std::move(change));
  co_await std::move(edited);
}

// Decided inside the edit, on the content the edit read from the file: a stale `expected` leaves
// the content as it is, which writes nothing.
Task<Preferences> changeIfCurrent(Preferences current, AppInfo expected, AppInfo settings,
                                  std::shared_ptr<bool> saved) {
  // Returning the content unchanged leaves `saved` false, and the caller answers false.
  if (!(DataStoreApiImpl::toAppInfo(current) == expected)) co_return current;
  MutablePreferences copy(current);
  writeSettings(copy, settings);
  *saved = true;
  co_return copy.toPreferences();
}

Task<bool> saveSettingsIfCurrent(std::shared_ptr<PreferencesStore> store, AppInfo expected, AppInfo settings) {
  // Shared between the transform and this coroutine, so the flag set during the edit is still
  // readable after it.
  auto saved = std::make_shared<bool>(false);
  PreferencesStore::Transform transform = [expected, settings, saved](Preferences current) {
    return changeIfCurrent(std::move(current), expected, settings, saved);
  };
  Task<Preferences> edited = store->updateData(std::move(transform));
  co_await std::move(edited);
  co_return *saved;
}

}  // namespace

DataStoreApiImpl::DataStoreApiImpl(std::shared_ptr<PreferencesStore> dataStore)
    : dataStore_(std::move(dataStore)),
      isFirstTimeKey_(isFirstTimeKey()),
      tokenKey_(tokenKey()),
      typeKey_(typeKey()),
      settings_(dataStore_->data().map([](const Preferences& content) { return toAppInfo(content); })) {}

AppInfo DataStoreApiImpl::toAppInfo(const Preferences& content) {
  const auto type = content.get(typeKey());
  return AppInfo(content.get(isFirstTimeKey()).value_or(true), content.get(tokenKey()),
                 type ? LocalType::valueOf(*type) : LocalType::REGULAR);
}

Task<void> DataStoreApiImpl::save(AppInfo settings) { return saveSettings(dataStore_, std::move(settings)); }

Task<bool> DataStoreApiImpl::saveIfCurrent(AppInfo expected, AppInfo settings) {
  return saveSettingsIfCurrent(dataStore_, std::move(expected), std::move(settings));
}

}  // namespace corvanta

#include "corvanta/data/core/datastore/data_store_api_impl.h"

namespace corvanta {
namespace {

const PreferenceKey<bool>& isFirstTimeKey() {
  static const auto key = booleanKey("isFirstTime");
  return key;
}
const PreferenceKey<std::string>& tokenKey() {
  static const auto key = stringKey(DataStoreApiImpl::kTokenKeyName);
  return key;
}
const PreferenceKey<std::string>& typeKey() {
  static const auto key = stringKey("type");
  return key;
}

// Temporaries stay out of co_await expressions: g++ 12 mishandles their lifetime there.
Task<void> saveSettings(std::shared_ptr<PreferencesStore> store, AppInfo settings) {
  std::function<void(MutablePreferences&)> change = [settings](MutablePreferences& preferences) {
    preferences.set(isFirstTimeKey(), settings.isFirstTime());
    if (settings.token()) preferences.set(tokenKey(), *settings.token());
    preferences.set(typeKey(), std::string(settings.localType().name()));
  };
  Task<Preferences> edited = edit(std::move(store), std::move(change));
  co_await std::move(edited);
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

}  // namespace corvanta

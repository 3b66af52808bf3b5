#pragma once
#include <memory>
#include <string>

#include "corvanta/data/core/datastore/data_store_api.h"
#include "corvanta/data/core/datastore/preferences_store.h"

namespace corvanta {

class DataStoreApiImpl final : public DataStoreApi {
 public:
  // The preference under which the settings keep the ID token (a secret in every text form).
  static constexpr const char* kTokenKeyName = "token";

  explicit DataStoreApiImpl(std::shared_ptr<PreferencesStore> dataStore);

  Flow<AppInfo> settings() const override { return settings_; }
  Task<void> save(AppInfo settings) override;
  Task<bool> saveIfCurrent(AppInfo expected, AppInfo settings) override;

  // The settings one content holds: defaults true, no token and REGULAR for missing keys.
  static AppInfo toAppInfo(const Preferences& content);

 private:
  std::shared_ptr<PreferencesStore> dataStore_;
  PreferenceKey<bool> isFirstTimeKey_;
  PreferenceKey<std::string> tokenKey_;
  PreferenceKey<std::string> typeKey_;
  Flow<AppInfo> settings_;
};

}  // namespace corvanta

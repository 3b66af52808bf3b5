#include "corvanta/data/core/datastore/data_store_api.h"

namespace corvanta {
namespace {

Task<bool> readThenSave(DataStoreApi* api, AppInfo expected, AppInfo settings) {
  Task<AppInfo> reading = api->settings().first();
  AppInfo current = co_await std::move(reading);
  if (!(current == expected)) co_return false;
  Task<void> saving = api->save(std::move(settings));
  co_await std::move(saving);
  co_return true;
}

}  // namespace

// The caller keeps the store alive while it awaits the save, as for every other member.
Task<bool> DataStoreApi::saveIfCurrent(AppInfo expected, AppInfo settings) {
  return readThenSave(this, std::move(expected), std::move(settings));
}

}  // namespace corvanta

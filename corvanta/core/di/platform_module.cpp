/*
 * Declares four singletons whose creation functions look nothing up, so their build order does not
 * matter; each is built at its first look-up, not when the module loads.
 */
#include "corvanta/core/di/platform_module.h"

#include "corvanta/core/di/scope.h"
#include "corvanta/data/auth/remote/sdk/facebook_sdk.h"
#include "corvanta/data/auth/remote/sdk/google_sdk.h"
#include "corvanta/data/core/database/sql_driver.h"
#include "corvanta/data/core/datastore/data_store_setup.h"
#include "corvanta/data/core/datastore/preferences_store.h"
#include "corvanta/database/database_driver_factory.h"

namespace corvanta {

std::shared_ptr<const Module> platformModule() {
  auto m = std::make_shared<Module>();
  // A fresh driver factory is made for this one build; only the driver it answers is kept.
  m->single<SqlDriver>([](Scope&) { return DatabaseDriverFactory().createDriver(); });
  m->single<PreferencesStore>([](Scope&) { return createDataStore(); });
  m->single<FacebookSdk>([](Scope&) { return std::make_shared<FacebookSdk>(); });
  m->single<GoogleSdk>([](Scope&) { return std::make_shared<GoogleSdk>(); });
  return m;
}

}  // namespace corvanta

/*
 * Builds the four shared modules of the core layer together, once, and assembles the list of
 * modules that the start loads. The dispatcher module registers three Dispatcher singles told
 * apart only by their qualifiers; the database, API and data-store modules each look their inputs
 * up in the scope when first built. appModules fixes the loading order, and because a later
 * definition under an existing key replaces the earlier one, a module further down the list wins
 * any key clash.
 */
#include "corvanta/core/di/core_module.h"

#include <string>
#include <utility>

#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/coroutines/dispatchers.h"
#include "corvanta/core/di/auth_module.h"
#include "corvanta/core/di/dispatcher_type.h"
#include "corvanta/core/di/platform_module.h"
#include "corvanta/core/di/scope.h"
#include "corvanta/core/di/use_case_definition.h"
#include "corvanta/core/di/user_module.h"
#include "corvanta/core/no_destroy.h"
#include "corvanta/data/auth/remote/auth_api.h"
#include "corvanta/data/core/database/sql_driver.h"
#include "corvanta/data/core/datastore/data_store_api.h"
#include "corvanta/data/core/datastore/data_store_api_impl.h"
#include "corvanta/data/core/datastore/preferences_store.h"
#include "corvanta/data/core/network/http_client.h"
#include "corvanta/database/corvanta_database.h"
#include "corvanta/database/profile.h"
#include "corvanta/domain/datastore/preferences_use_case.h"
#include "corvanta/domain/datastore/save_preferences_use_case.h"
#include "corvanta/platform/device/build_settings.h"

namespace corvanta {
namespace {

std::shared_ptr<const Module> makeDispatcherModule() {
  auto m = std::make_shared<Module>();
  using T = DispatcherType;
  // All three share the type Dispatcher, so a look-up must name the qualifier; one without a
  // qualifier matches none of them.
  m->single<Dispatcher>(qualifierOf(T::IO), [](Scope&) { return Dispatchers::io(); });
  m->single<Dispatcher>(qualifierOf(T::MAIN), [](Scope&) { return Dispatchers::main(); });
  m->single<Dispatcher>(qualifierOf(T::DEFAULT), [](Scope&) { return Dispatchers::defaultDispatcher(); });
  return m;
}

std::shared_ptr<const Module> makeDatabaseModule() {
  auto m = std::make_shared<Module>();
  m->single<CorvantaDatabase>([](Scope& s) {
    auto driver = s.get<SqlDriver>();
    // The driver comes from the scope, so another module must define SqlDriver before this single
    // is built.
    return CorvantaDatabase::invoke(std::move(driver), Profile::Adapter(std::make_shared<TypeColumnAdapter>()));
  });
  return m;
}

std::shared_ptr<const Module> makeApiModule() {
  auto m = std::make_shared<Module>();
  m->single<HttpClient>([](Scope& s) {
    std::string baseUrl = BuildSettings::baseUrl();  // read before the look-up
    auto authApi = s.get<AuthApi>();
    return HttpClientProvider::jsonClient(std::move(baseUrl), std::move(authApi));
  });
  return m;
}

std::shared_ptr<const Module> makeDataStoreModule() {
  auto m = std::make_shared<Module>();
  m->single<DataStoreApi>(
      [](Scope& s) { return std::make_shared<DataStoreApiImpl>(s.get<PreferencesStore>()); });
  singleUseCase<PreferencesUseCase, DataStoreApi>(*m);
  singleUseCase<SavePreferencesUseCase, DataStoreApi>(*m);
  return m;
}

// Built in this order, once, at the first use of this file's modules.
struct CoreModules {
  // Members initialise in declaration order, so the modules are made in the order listed here.
  std::shared_ptr<const Module> dispatcher = makeDispatcherModule();
  std::shared_ptr<const Module> database = makeDatabaseModule();
  std::shared_ptr<const Module> api = makeApiModule();
  std::shared_ptr<const Module> dataStore = makeDataStoreModule();
};

// Never destroyed, like the container that holds their definitions.
const CoreModules& coreModules() {
  static const NoDestroy<CoreModules> modules;
  return *modules;
}

}  // namespace

const std::shared_ptr<const Module>& databaseModule() { return coreModules().database; }
const std::shared_ptr<const Module>& apiModule() { return coreModules().api; }
const std::shared_ptr<const Module>& dataStoreModule() { return coreModules().dataStore; }
const std::shared_ptr<const Module>& dispatcherModule() { return coreModules().dispatcher; }

// platformModule is called again on every call, while the other six are the shared objects; the
// vector holds copies of their pointers.
std::vector<std::shared_ptr<const Module>> appModules() {
  const CoreModules& core = coreModules();
  auto platform = platformModule();
  return {std::move(platform), core.database, core.api, core.dataStore, core.dispatcher, userModule(),
          authModule()};
}

}  // namespace corvanta

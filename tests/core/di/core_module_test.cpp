/*
 * Checks the shape of the application's module lists without starting the process-wide container.
 * It covers how many modules appModules returns, which of them are shared between calls, the keys
 * each module defines and in what order, and the dispatcher qualifiers. Key pairs a type with an
 * optional qualifier, so keysOf can turn a module's holders into a comparable list that PrintTo
 * shows readably on failure. Only the dispatcher lookup test loads the modules into a local
 * Container.
 */
#include "corvanta/core/di/core_module.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <typeindex>
#include <vector>

#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/coroutines/dispatchers.h"
#include "corvanta/core/di/auth_module.h"
#include "corvanta/core/di/container.h"
#include "corvanta/core/di/container_errors.h"
#include "corvanta/core/di/dispatcher_type.h"
#include "corvanta/core/di/global_context.h"
#include "corvanta/core/di/platform_module.h"
#include "corvanta/core/di/user_module.h"
#include "corvanta/data/auth/auth_repository.h"
#include "corvanta/data/auth/datasource/auth_data_source.h"
#include "corvanta/data/auth/remote/auth_api.h"
#include "corvanta/data/auth/remote/sdk/facebook_sdk.h"
#include "corvanta/data/auth/remote/sdk/google_sdk.h"
#include "corvanta/data/core/database/sql_driver.h"
#include "corvanta/data/core/datastore/data_store_api.h"
#include "corvanta/data/core/datastore/preferences_store.h"
#include "corvanta/data/core/network/http_client.h"
#include "corvanta/data/user/datasource/user_data_source.h"
#include "corvanta/data/user/local/user_dao.h"
#include "corvanta/data/user/remote/user_api.h"
#include "corvanta/data/user/user_repository.h"
#include "corvanta/database/corvanta_database.h"
#include "corvanta/domain/auth/facebook_login_use_case.h"
#include "corvanta/domain/auth/facebook_register_use_case.h"
#include "corvanta/domain/auth/forgot_password_use_case.h"
#include "corvanta/domain/auth/google_login_use_case.h"
#include "corvanta/domain/auth/google_register_use_case.h"
#include "corvanta/domain/auth/is_email_verified_use_case.h"
#include "corvanta/domain/auth/login_anonymous_use_case.h"
#include "corvanta/domain/auth/login_email_use_case.h"
#include "corvanta/domain/auth/register_email_use_case.h"
#include "corvanta/domain/auth/send_email_verification_use_case.h"
#include "corvanta/domain/auth/token_use_case.h"
#include "corvanta/domain/datastore/preferences_use_case.h"
#include "corvanta/domain/datastore/save_preferences_use_case.h"
#include "corvanta/domain/user/user_info_update_use_case.h"
#include "corvanta/domain/user/user_info_use_case.h"

namespace corvanta {
namespace {

// Defaulted equality compares both type and qualifier, so an absent qualifier and an empty one are
// different keys.
struct Key {
  std::type_index type;
  std::optional<std::string> qualifier;
  friend bool operator==(const Key&, const Key&) = default;
  // gtest calls PrintTo to show a Key in failure output; the qualifier is quoted only when
  // present.
  friend void PrintTo(const Key& k, std::ostream* os) {
    *os << typeNameOf(k.type) << (k.qualifier ? " \"" + *k.qualifier + "\"" : std::string());
  }
};

std::vector<Key> keysOf(const Module& module) {
  std::vector<Key> keys;
  for (const auto& h : module.holders())
    keys.push_back({h->definition().providedType(), h->definition().qualifier()});
  return keys;
}

// Each call makes a new platform module at index 0, while the other six come from functions that
// return the same shared objects every time.
TEST(AppModules, TwoListsShareAllButANewPlatformModule) {
  const auto first = appModules();
  const auto second = appModules();
  ASSERT_EQ(first.size(), 7u);
  ASSERT_EQ(second.size(), 7u);
  EXPECT_NE(first[0], second[0]);
  for (std::size_t i = 1; i < 7; ++i) EXPECT_EQ(first[i], second[i]) << i;

  const std::vector<std::shared_ptr<const Module>> expected = {
      first[0],           databaseModule(), apiModule(), dataStoreModule(),
      dispatcherModule(), userModule(),     authModule()};
  EXPECT_EQ(first, expected);
  // No module is created at start, so loading any of them builds nothing until a lookup.
  for (const auto& m : first) EXPECT_FALSE(m->createdAtStart());
  EXPECT_EQ(GlobalContext::getOrNull(), nullptr) << "making the lists starts nothing";
}

TEST(AppModules, EachModuleHoldsItsDefinitionsInOrder) {
  const std::type_index dispatcher = typeid(Dispatcher);
  const auto modules = appModules();
  // Seven lists, in appModules order: platform, database, API, data store, dispatcher, user and
  // auth. Order inside each list is checked too.
  const std::vector<std::vector<Key>> expected = {
      {{typeid(SqlDriver), {}},
       {typeid(PreferencesStore), {}},
       {typeid(FacebookSdk), {}},
       {typeid(GoogleSdk), {}}},
      {{typeid(CorvantaDatabase), {}}},
      {{typeid(HttpClient), {}}},
      {{typeid(DataStoreApi), {}}, {typeid(PreferencesUseCase), {}}, {typeid(SavePreferencesUseCase), {}}},
      {{dispatcher, "io"}, {dispatcher, "main"}, {dispatcher, "default"}},
      {{typeid(UserDao), {}},
       {typeid(UserApi), {}},
       {typeid(UserDataSource), {}},
       {typeid(UserRepository), {}},
       {typeid(UserInfoUpdateUseCase), {}},
       {typeid(UserInfoUseCase), {}}},
      {{typeid(AuthApi), {}},
       {typeid(AuthDataSource), {}},
       {typeid(AuthRepository), {}},
       {typeid(LoginEmailUseCase), {}},
       {typeid(RegisterEmailUseCase), {}},
       {typeid(TokenUseCase), {}},
       {typeid(FacebookLoginUseCase), {}},
       {typeid(FacebookRegisterUseCase), {}},
       {typeid(GoogleLoginUseCase), {}},
       {typeid(GoogleRegisterUseCase), {}},
       {typeid(ForgotPasswordUseCase), {}},
       {typeid(IsEmailVerifiedUseCase), {}},
       {typeid(SendEmailVerificationUseCase), {}},
       {typeid(LoginAnonymousUseCase), {}}},
  };
  ASSERT_EQ(modules.size(), expected.size());
  for (std::size_t i = 0; i < modules.size(); ++i)
    EXPECT_EQ(keysOf(*modules[i]), expected[i]) << "module " << i;
}

TEST(AppModules, DispatchersAreFoundOnlyUnderTheirQualifiers) {
  Container container;
  container.loadModules(appModules());
  EXPECT_EQ(container.get<Dispatcher>("io"), Dispatchers::io());
  EXPECT_EQ(container.get<Dispatcher>("main"), Dispatchers::main());
  EXPECT_EQ(container.get<Dispatcher>("default"), Dispatchers::defaultDispatcher());
  // Dispatcher has only qualified definitions, and qualifiers match case-sensitively, so both the
  // unqualified lookup and "IO" miss.
  EXPECT_THROW(container.get<Dispatcher>(), NoDefinitionFoundException);
  EXPECT_THROW(container.get<Dispatcher>("IO"), NoDefinitionFoundException);
}

TEST(DispatcherType, EntriesInOrderWithLowerCaseQualifiers) {
  std::vector<std::string> names;
  std::vector<std::string> qualifiers;
  for (auto t : kDispatcherTypes) {
    names.emplace_back(nameOf(t));
    qualifiers.push_back(qualifierOf(t));
    // ordinalOf gives each entry's index in kDispatcherTypes, so indexing back returns the same
    // entry.
    EXPECT_EQ(kDispatcherTypes[static_cast<std::size_t>(ordinalOf(t))], t);
  }
  // Names are upper case and qualifiers lower case; the qualifiers are the strings the dispatcher
  // module registers under.
  EXPECT_EQ(names, (std::vector<std::string>{"IO", "MAIN", "DEFAULT"}));
  EXPECT_EQ(qualifiers, (std::vector<std::string>{"io", "main", "default"}));
}

}  // namespace
}  // namespace corvanta

// The factories over the started container: what the first reads build, which objects the use
// cases share, exact keys, and a failing build that leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/coroutines/dispatchers.h"
#include "corvanta/core/di/auth_use_cases_factory.h"
#include "corvanta/core/di/container_errors.h"
#include "corvanta/core/di/core_module.h"
#include "corvanta/core/di/data_store_use_cases_factory.h"
#include "corvanta/core/di/module.h"
#include "corvanta/core/di/setup_di.h"
#include "corvanta/core/di/user_use_cases_factory.h"
#include "corvanta/data/auth/auth_repository.h"
#include "corvanta/data/auth/datasource/auth_data_source.h"
#include "corvanta/data/auth/remote/auth_api.h"
#include "corvanta/data/auth/remote/auth_api_impl.h"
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
#include "corvanta/database/database_driver_factory.h"
#include "fresh_process.h"
#include "temporary_user_directories.h"

namespace corvanta {
namespace {

using testing::inFreshProcess;
using testing::useTemporaryUserDirectories;

// A type and an optional qualifier naming one holder; these tests only look keys up, so no
// equality is defined.
struct Key {
  std::type_index type;
  std::optional<std::string> qualifier;
};

template <class T>
Key key(std::optional<std::string> qualifier = std::nullopt) {
  return {typeid(T), std::move(qualifier)};
}

// The definitions a first read of loginEmailUseCase builds, and the rest.
const std::vector<Key>& loginChain() {
  // Fifteen keys. Only whether each holder is created is checked, not the order.
  static const std::vector<Key> keys = {
      key<SqlDriver>(),      key<CorvantaDatabase>(), key<UserDao>(),          key<FacebookSdk>(),
      key<GoogleSdk>(),      key<AuthApi>(),          key<HttpClient>(),       key<UserApi>(),
      key<UserDataSource>(), key<PreferencesStore>(), key<DataStoreApi>(),     key<AuthDataSource>(),
      key<AuthRepository>(), key<Dispatcher>("io"),   key<LoginEmailUseCase>()};
  return keys;
}
const std::vector<Key>& notInLoginChain() {
  // Together with loginChain, this covers all 32 definitions of the seven modules, so the login
  // test checks every holder.
  static const std::vector<Key> keys = {key<Dispatcher>("main"),
                                        key<Dispatcher>("default"),
                                        key<UserRepository>(),
                                        key<UserInfoUseCase>(),
                                        key<UserInfoUpdateUseCase>(),
                                        key<PreferencesUseCase>(),
                                        key<SavePreferencesUseCase>(),
                                        key<RegisterEmailUseCase>(),
                                        key<TokenUseCase>(),
                                        key<FacebookLoginUseCase>(),
                                        key<FacebookRegisterUseCase>(),
                                        key<GoogleLoginUseCase>(),
                                        key<GoogleRegisterUseCase>(),
                                        key<ForgotPasswordUseCase>(),
                                        key<IsEmailVerifiedUseCase>(),
                                        key<SendEmailVerificationUseCase>(),
                                        key<LoginAnonymousUseCase>()};
  return keys;
}

// Converts the stored qualifier to the string_view form that holder takes. holder finds the exact
// key, and isCreated tells whether a get has stored an object there.
bool isBuilt(Container& container, const Key& k) {
  return container.holder(k.type, k.qualifier ? std::optional<std::string_view>(*k.qualifier) : std::nullopt)
      .isCreated();
}

TEST(UseCaseFactories, ReadsBeforeTheStartFailAndNothingIsBuilt) {
  inFreshProcess([] {
    useTemporaryUserDirectories();
    // Each factory reads through the container before it is started, so each of these calls
    // throws.
    EXPECT_THROW(AuthUseCasesFactory::shared().loginEmailUseCase(), ContainerNotStartedException);
    EXPECT_THROW(DataStoreUseCasesFactory::shared().preferencesUseCase(), ContainerNotStartedException);
    EXPECT_THROW(UserUseCasesFactory::shared().getContainer(), ContainerNotStartedException);

    SetupDi::shared().initContainer();
    Container& container = SetupDi::shared().getContainer();
    // After the start, all three factories answer the container that SetupDi holds.
    EXPECT_EQ(&AuthUseCasesFactory::shared().getContainer(), &container);
    EXPECT_EQ(&DataStoreUseCasesFactory::shared().getContainer(), &container);
    EXPECT_EQ(&UserUseCasesFactory::shared().getContainer(), &container);
    EXPECT_NE(DataStoreUseCasesFactory::shared().preferencesUseCase(), nullptr);
  });
}

TEST(UseCaseFactories, FirstReadsBuildTheirChainOnceAndTheUseCasesShareWhatTheTableSays) {
  inFreshProcess([] {
    useTemporaryUserDirectories();
    SetupDi::shared().initContainer();
    Container& container = SetupDi::shared().getContainer();
    auto& auth = AuthUseCasesFactory::shared();
    auto& user = UserUseCasesFactory::shared();
    auto& store = DataStoreUseCasesFactory::shared();

    const auto login = auth.loginEmailUseCase();
    // A single read builds exactly the 15 holders of its chain and none of the other 17.
    for (const Key& k : loginChain()) EXPECT_TRUE(isBuilt(container, k)) << typeNameOf(k.type);
    for (const Key& k : notInLoginChain()) EXPECT_FALSE(isBuilt(container, k)) << typeNameOf(k.type);
    // A second read returns the stored use case rather than building a new one.
    EXPECT_EQ(auth.loginEmailUseCase(), login);

    // A later first read of userInfoUseCase adds only the profile repository and the use case.
    const auto info = user.userInfoUseCase();
    // UserInfoUpdateUseCase shares that repository but was never asked for, so it is still
    // unbuilt.
    EXPECT_TRUE(isBuilt(container, key<UserRepository>()));
    EXPECT_FALSE(isBuilt(container, key<UserInfoUpdateUseCase>()));

    const auto io = Dispatchers::io();
    const std::vector<std::shared_ptr<Dispatcher>> dispatchers = {
        auth.facebookLoginUseCase()->dispatcher(),
        auth.facebookRegisterUseCase()->dispatcher(),
        auth.forgotPasswordUseCase()->dispatcher(),
        auth.googleLoginUseCase()->dispatcher(),
        auth.googleRegisterUseCase()->dispatcher(),
        auth.isEmailVerifiedUseCase()->dispatcher(),
        auth.loginAnonymousUseCase()->dispatcher(),
        login->dispatcher(),
        auth.registerEmailUseCase()->dispatcher(),
        auth.sendEmailVerificationUseCase()->dispatcher(),
        auth.tokenUseCase()->dispatcher(),
        store.preferencesUseCase()->dispatcher(),
        store.savePreferencesUseCase()->dispatcher(),
        user.userInfoUpdateUseCase()->dispatcher(),
        info->dispatcher()};
    // Every use case from the three factories got the IO dispatcher, the same object
    // Dispatchers::io returns.
    for (const auto& d : dispatchers) EXPECT_EQ(d, io);

    // The use cases share the container's single AuthRepository rather than each making their own.
    EXPECT_EQ(login->authRepository(), auth.tokenUseCase()->authRepository());
    EXPECT_EQ(login->authRepository(), container.get<AuthRepository>());
    // The two use cases have different types, so they are compared as void pointers to show they
    // are distinct objects.
    EXPECT_NE(static_cast<const void*>(info.get()),
              static_cast<const void*>(user.userInfoUpdateUseCase().get()));
    EXPECT_EQ(info->userRepository(), user.userInfoUpdateUseCase()->userRepository());
    // Both preference use cases hold the container's single DataStoreApi.
    EXPECT_EQ(store.preferencesUseCase()->api(), store.savePreferencesUseCase()->api());
    EXPECT_EQ(store.preferencesUseCase()->api(), container.get<DataStoreApi>());
  });
}

TEST(UseCaseFactories, LookUpsMatchTheKeyExactly) {
  inFreshProcess([] {
    useTemporaryUserDirectories();
    SetupDi::shared().initContainer();
    Container& container = SetupDi::shared().getContainer();
    EXPECT_THROW(container.get<Dispatcher>(), NoDefinitionFoundException);
    EXPECT_EQ(container.get<Dispatcher>("io"), Dispatchers::io());
    // Only the interface type AuthApi is a key. The implementation class is not, even though the
    // object returned is one.
    EXPECT_THROW(container.get<AuthApiImpl>(), NoDefinitionFoundException);
    EXPECT_NE(std::dynamic_pointer_cast<AuthApiImpl>(container.get<AuthApi>()), nullptr);
  });
}

// The messages of a nested error, outermost first.
std::vector<std::string> messageChain(std::exception_ptr error) {
  std::vector<std::string> chain;
  while (error) {
    chain.push_back(errorText(error));
    const Throwable* t = asThrowable(error);
    error = t ? t->cause() : nullptr;
  }
  return chain;
}

TEST(UseCaseFactories, AFailedBuildNestsOneErrorPerLevelStoresNothingAndIsTriedAgain) {
  inFreshProcess([] {
    useTemporaryUserDirectories();
    // The seven modules, with the SQL driver's definition replaced by one that fails once.
    auto failsOnce = std::make_shared<Module>();
    // This module is loaded after appModules, so its definition replaces the SqlDriver definition
    // under the same key.
    failsOnce->single<SqlDriver>([](Scope&) -> std::shared_ptr<SqlDriver> {
      // The static flag makes the first call throw and every later call build a real driver.
      static bool failed = false;
      if (!std::exchange(failed, true)) throw IOException(std::optional<std::string>("disk unavailable"));
      return DatabaseDriverFactory().createDriver();
    });
    Container container;
    container.loadModules(appModules());
    container.loadModules({failsOnce});

    std::exception_ptr failure;
    try {
      // UserInfoUseCase needs a chain six levels deep, down to SqlDriver, so the failure is nested
      // once per level.
      container.get<UserInfoUseCase>();
    } catch (...) {
      failure = std::current_exception();
    }
    const std::vector<std::string> chain = messageChain(failure);
    const std::vector<std::string> levels = {"UserInfoUseCase", "UserRepository",   "UserDataSource",
                                             "UserDao",         "CorvantaDatabase", "SqlDriver"};
    // Six wrappers plus the IOException give 7 links. On a mismatch, the first message is printed
    // to show what failed instead.
    ASSERT_EQ(chain.size(), levels.size() + 1) << (chain.empty() ? "" : chain[0]);
    for (std::size_t i = 0; i < levels.size(); ++i) {
      EXPECT_NE(chain[i].find("InstanceCreationException"), std::string::npos) << chain[i];
      // Each wrapper names its level's type, followed by the closing quote, so a longer type name
      // with the same start does not match.
      EXPECT_NE(chain[i].find("corvanta::" + levels[i] + "'"), std::string::npos) << chain[i];
    }
    std::exception_ptr innermost = failure;
    // Follows the causes down to the last link, which should be the error the creation function
    // threw.
    while (asThrowable(innermost) && asThrowable(innermost)->cause())
      innermost = asThrowable(innermost)->cause();
    EXPECT_TRUE(isErrorOf<IOException>(innermost)) << chain.back();
    EXPECT_EQ(errorMessage(innermost), std::optional<std::string>("disk unavailable"));
    // No level of the failed chain stored an object, so the next get runs every one of those
    // functions again.
    for (const Key& k : {key<UserInfoUseCase>(), key<UserRepository>(), key<UserDataSource>(), key<UserDao>(),
                         key<CorvantaDatabase>(), key<SqlDriver>()}) {
      EXPECT_FALSE(isBuilt(container, k)) << typeNameOf(k.type);
    }

    // The retry gets a working driver, builds the whole chain and stores it; a further get returns
    // the same object.
    const auto info = container.get<UserInfoUseCase>();
    EXPECT_NE(info, nullptr);
    EXPECT_EQ(container.get<UserInfoUseCase>(), info);
    EXPECT_TRUE(isBuilt(container, key<SqlDriver>()));
  });
}

}  // namespace
}  // namespace corvanta

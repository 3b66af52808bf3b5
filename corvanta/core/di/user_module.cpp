/*
 * Declares the profile layer: local store and remote API, a data source joining them with the
 * sign-in state, the repository, and two use cases on top. The module is made once and kept for
 * the life of the process; a definition runs only when something looks it up, building its
 * dependencies first.
 */
#include "corvanta/core/di/user_module.h"

#include <utility>

#include "corvanta/core/di/scope.h"
#include "corvanta/core/di/use_case_definition.h"
#include "corvanta/core/no_destroy.h"
#include "corvanta/data/auth/datasource/auth_data_source.h"
#include "corvanta/data/auth/remote/auth_api.h"
#include "corvanta/data/core/network/http_client.h"
#include "corvanta/data/user/datasource/user_data_source.h"
#include "corvanta/data/user/datasource/user_data_source_impl.h"
#include "corvanta/data/user/local/user_dao.h"
#include "corvanta/data/user/local/user_dao_impl.h"
#include "corvanta/data/user/remote/user_api.h"
#include "corvanta/data/user/remote/user_api_impl.h"
#include "corvanta/data/user/user_repository.h"
#include "corvanta/data/user/user_repository_impl.h"
#include "corvanta/database/corvanta_database.h"
#include "corvanta/domain/user/user_info_update_use_case.h"
#include "corvanta/domain/user/user_info_use_case.h"

namespace corvanta {

namespace {

// Look-ups are separate statements: their order is the order in which dependencies get built.
std::shared_ptr<const Module> makeUserModule() {
  auto m = std::make_shared<Module>();
  // CorvantaDatabase, HttpClient, AuthApi and AuthDataSource are not declared here and must come
  // from another module loaded into the same container.
  m->single<UserDao>([](Scope& s) { return std::make_shared<UserDaoImpl>(s.get<CorvantaDatabase>()); });
  m->single<UserApi>([](Scope& s) { return std::make_shared<UserApiImpl>(s.get<HttpClient>()); });
  m->single<UserDataSource>([](Scope& s) {
    auto userDao = s.get<UserDao>();
    auto userApi = s.get<UserApi>();
    auto authApi = s.get<AuthApi>();
    // The data source gets a function rather than the email itself: it asks the auth API at each
    // call, and the captured pointer keeps that API alive.
    return std::make_shared<UserDataSourceImpl>(std::move(userDao), std::move(userApi),
                                                [authApi] { return authApi->signedInEmail(); });
  });
  m->single<UserRepository>([](Scope& s) {
    auto userDataSource = s.get<UserDataSource>();
    auto authDataSource = s.get<AuthDataSource>();
    return std::make_shared<UserRepositoryImpl>(std::move(userDataSource), std::move(authDataSource));
  });
  singleUseCase<UserInfoUpdateUseCase, UserRepository>(*m);
  singleUseCase<UserInfoUseCase, UserRepository>(*m);
  return m;
}

}  // namespace

const std::shared_ptr<const Module>& userModule() {
  // Function-local static: built on the first call, once even when threads call at the same time,
  // and never destroyed.
  static const NoDestroy<std::shared_ptr<const Module>> module(makeUserModule());
  return *module;
}

}  // namespace corvanta

/*
 * Builds the authentication module once and hands out the same shared pointer on every call. Three
 * singles form a chain: AuthApi from the two SDK objects, AuthDataSource from AuthApi,
 * DataStoreApi and the process-wide FirebaseAuth, then AuthRepository from UserDataSource and
 * AuthDataSource. The eleven use cases are each registered against AuthRepository. FacebookSdk,
 * GoogleSdk, DataStoreApi and UserDataSource are not defined here, so the container must hold them
 * from other modules before any of these singles is first built.
 */
#include "corvanta/core/di/auth_module.h"

#include <utility>

#include "corvanta/core/di/scope.h"
#include "corvanta/core/di/use_case_definition.h"
#include "corvanta/core/no_destroy.h"
#include "corvanta/data/auth/auth_repository.h"
#include "corvanta/data/auth/auth_repository_impl.h"
#include "corvanta/data/auth/datasource/auth_data_source.h"
#include "corvanta/data/auth/datasource/auth_data_source_impl.h"
#include "corvanta/data/auth/remote/auth_api.h"
#include "corvanta/data/auth/remote/auth_api_impl.h"
#include "corvanta/data/auth/remote/sdk/facebook_sdk.h"
#include "corvanta/data/auth/remote/sdk/google_sdk.h"
#include "corvanta/data/core/datastore/data_store_api.h"
#include "corvanta/data/user/datasource/user_data_source.h"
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
#include "corvanta/platform/firebase/firebase_auth.h"

namespace corvanta {

namespace {

// Look-ups are separate statements: their order is the order in which dependencies get built.
std::shared_ptr<const Module> makeAuthModule() {
  auto m = std::make_shared<Module>();
  // The lambdas run when a holder builds its instance, not while the module is assembled, so a
  // missing dependency fails at that point and not here.
  m->single<AuthApi>([](Scope& s) {
    auto facebookSdk = s.get<FacebookSdk>();
    auto googleSdk = s.get<GoogleSdk>();
    return std::make_shared<AuthApiImpl>(std::move(facebookSdk), std::move(googleSdk));
  });
  m->single<AuthDataSource>([](Scope& s) {
    auto authApi = s.get<AuthApi>();
    auto dataStoreApi = s.get<DataStoreApi>();
    // FirebaseAuth comes from its own shared accessor and not from the scope, so a definition of
    // it in the container has no effect on this data source.
    return std::make_shared<AuthDataSourceImpl>(std::move(authApi), std::move(dataStoreApi), FirebaseAuth::shared());
  });
  m->single<AuthRepository>([](Scope& s) {
    auto userDataSource = s.get<UserDataSource>();
    auto authDataSource = s.get<AuthDataSource>();
    return std::make_shared<AuthRepositoryImpl>(std::move(userDataSource), std::move(authDataSource));
  });
  // Each use case names AuthRepository as its single dependency, so all eleven resolve the same
  // repository singleton.
  singleUseCase<LoginEmailUseCase, AuthRepository>(*m);
  singleUseCase<RegisterEmailUseCase, AuthRepository>(*m);
  singleUseCase<TokenUseCase, AuthRepository>(*m);
  singleUseCase<FacebookLoginUseCase, AuthRepository>(*m);
  singleUseCase<FacebookRegisterUseCase, AuthRepository>(*m);
  singleUseCase<GoogleLoginUseCase, AuthRepository>(*m);
  singleUseCase<GoogleRegisterUseCase, AuthRepository>(*m);
  singleUseCase<ForgotPasswordUseCase, AuthRepository>(*m);
  singleUseCase<IsEmailVerifiedUseCase, AuthRepository>(*m);
  singleUseCase<SendEmailVerificationUseCase, AuthRepository>(*m);
  singleUseCase<LoginAnonymousUseCase, AuthRepository>(*m);
  return m;
}

}  // namespace

const std::shared_ptr<const Module>& authModule() {
  // A function-local static is initialised once even when first calls race; NoDestroy keeps the
  // module alive past static destruction, like the container that refers to it.
  static const NoDestroy<std::shared_ptr<const Module>> module(makeAuthModule());
  return *module;
}

}  // namespace corvanta

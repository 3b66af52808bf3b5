#pragma once
// The real profile and authentication stack wired together against the local peers: Firebase
// Authentication (the emulator) behind AuthApiImpl, the HTTP client to the test backend, the
// profile cache in a SQLite file and the preferences file, both in a fresh temporary directory.
#include <chrono>
#include <memory>
#include <string>

#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/data/auth/auth_repository_impl.h"
#include "corvanta/data/auth/datasource/auth_data_source_impl.h"
#include "corvanta/data/auth/remote/auth_api_impl.h"
#include "corvanta/data/core/datastore/data_store_api_impl.h"
#include "corvanta/data/core/datastore/preferences_store.h"
#include "corvanta/data/core/network/http_client.h"
#include "corvanta/data/user/datasource/user_data_source_impl.h"
#include "corvanta/data/user/remote/user_api_impl.h"
#include "corvanta/platform/firebase/rest_firebase_auth.h"
#include "data/user/profile_cache.h"
#include "support/auth_emulator.h"
#include "support/test_backend.h"

namespace corvanta::testing {

// The client's request time-out in these tests; the backend's "delay" answers outlast it.
inline constexpr std::chrono::milliseconds kRequestTimeout{800};

struct ProfileStack {
  ProfileStack(const AuthEmulator& emulator, const TestBackend& backend)
      : firebase(std::make_shared<RestFirebaseAuth>(
            FirebaseAuthSettings::forEmulator(emulator.hostAndPort(), emulator.apiKey()), HttpTransport::shared())),
        authApi(std::make_shared<AuthApiImpl>(std::make_shared<FacebookSdk>(), std::make_shared<GoogleSdk>(),
                                              firebase)),
        client(std::make_shared<HttpClient>(backend.baseUrl(), authApi,
                                            HttpClientOptions{.requestTimeout = kRequestTimeout})),
        userDataSource(std::make_shared<UserDataSourceImpl>(cache.dao, std::make_shared<UserApiImpl>(client),
                                                            [authApi = authApi] { return authApi->signedInEmail(); })),
        dataStoreApi(std::make_shared<DataStoreApiImpl>(std::make_shared<PreferenceDataStore>(
            [path = cache.home / "corvanta.preferences_pb"] { return path; }))),
        authDataSource(std::make_shared<AuthDataSourceImpl>(authApi, dataStoreApi)),
        repository(std::make_shared<AuthRepositoryImpl>(userDataSource, authDataSource)) {}

  // The token saved in the preferences file.
  std::optional<std::string> savedToken() const { return runBlocking(dataStoreApi->settings().first()).token(); }

  ProfileCache cache;
  std::shared_ptr<FirebaseAuth> firebase;
  std::shared_ptr<AuthApi> authApi;
  std::shared_ptr<HttpClient> client;
  std::shared_ptr<UserDataSource> userDataSource;
  std::shared_ptr<DataStoreApi> dataStoreApi;
  std::shared_ptr<AuthDataSource> authDataSource;
  std::shared_ptr<AuthRepository> repository;
};

// A new address for each sign-up of the process.
inline std::string newEmail() {
  static std::atomic<int> next{0};
  return "profile" + std::to_string(++next) + "@example.com";
}
inline constexpr const char* kPassword = "secret-123";

// The error a task raised, or null when it answered.
template <class T>
std::exception_ptr failureOf(Task<T> task) {
  try {
    runBlocking(std::move(task));
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

}  // namespace corvanta::testing

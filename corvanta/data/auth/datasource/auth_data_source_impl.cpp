#include "corvanta/data/auth/datasource/auth_data_source_impl.h"

#include "corvanta/core/coroutines/suspend_cancellable.h"

namespace corvanta {
namespace {

// Reads the settings once, then saves a copy with the new token: two separate steps.
Task<void> saveToken(std::shared_ptr<DataStoreApi> dataStoreApi, std::string token) {
  Task<AppInfo> reading = dataStoreApi->settings().first();
  AppInfo current = co_await std::move(reading);
  Task<void> saving = dataStoreApi->save(current.copy(current.isFirstTime(), std::move(token), current.localType()));
  co_await std::move(saving);
}

Task<void> signInThenSave(Task<std::string> signingIn, std::shared_ptr<DataStoreApi> dataStoreApi) {
  std::string token = co_await std::move(signingIn);
  Task<void> saving = saveToken(std::move(dataStoreApi), std::move(token));
  co_await std::move(saving);
}

// Suspends until the waiting task is cancelled.
Task<void> awaitCancellation() {
  auto never = [](Completion<void>) {};
  co_await suspendCancellable<void>(never);
}

Task<std::string> tokenStep(std::shared_ptr<AuthApi> authApi, std::shared_ptr<DataStoreApi> dataStoreApi,
                            AppInfo item) {
  const std::optional<std::string> stored = item.token();
  Task<std::string> refreshing = authApi->token();
  std::string fresh = co_await std::move(refreshing);
  // The stored token wins; the fresh one only fills an empty slot.
  std::string chosen = stored ? *stored : std::move(fresh);
  AppInfo updated = item.copy(item.isFirstTime(), chosen, item.localType());
  Task<bool> saving = dataStoreApi->saveIfCurrent(std::move(item), std::move(updated));
  if (!co_await std::move(saving)) {
    // The file moved on since this item: its newer item is on its way and cancels this step.
    Task<void> waiting = awaitCancellation();
    co_await std::move(waiting);
  }
  co_return chosen;
}

}  // namespace

AuthDataSourceImpl::AuthDataSourceImpl(std::shared_ptr<AuthApi> authApi, std::shared_ptr<DataStoreApi> dataStoreApi)
    : authApi_(std::move(authApi)), dataStoreApi_(std::move(dataStoreApi)) {}

Task<void> AuthDataSourceImpl::facebookLogin(std::optional<AnyValue> context) {
  return signInThenSave(authApi_->facebookLogin(std::move(context)), dataStoreApi_);
}

Task<void> AuthDataSourceImpl::forgotPassword(std::string email) { return authApi_->forgotPassword(std::move(email)); }

Task<void> AuthDataSourceImpl::googleLogin(std::string idToken) {
  return signInThenSave(authApi_->processGoogleLogin(std::move(idToken)), dataStoreApi_);
}

Task<bool> AuthDataSourceImpl::isEmailVerified() { return authApi_->isEmailVerified(); }

Task<void> AuthDataSourceImpl::loginAnonymous() { return signInThenSave(authApi_->loginAnonymous(), dataStoreApi_); }

Task<void> AuthDataSourceImpl::loginWithCredentials(std::string email, std::string password) {
  return signInThenSave(authApi_->loginWithCredentials(std::move(email), std::move(password)), dataStoreApi_);
}

Task<void> AuthDataSourceImpl::registerUserCredentials(std::string email, std::string password) {
  return signInThenSave(authApi_->registerUserCredentials(std::move(email), std::move(password)), dataStoreApi_);
}

Task<void> AuthDataSourceImpl::sendEmailVerification() { return authApi_->verifyEmail(); }

Flow<std::string> AuthDataSourceImpl::token() {
  auto authApi = authApi_;
  auto dataStoreApi = dataStoreApi_;
  return dataStoreApi_->settings().mapLatest(
      [authApi, dataStoreApi](AppInfo item) { return tokenStep(authApi, dataStoreApi, std::move(item)); });
}

}  // namespace corvanta

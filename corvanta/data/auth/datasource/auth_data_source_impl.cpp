#include "corvanta/data/auth/datasource/auth_data_source_impl.h"

#include <exception>
#include <functional>

#include "corvanta/core/coroutines/flow.h"

namespace corvanta {
namespace {

// Reads the settings once, then saves a copy with the new token: two separate steps.
Task<void> saveToken(std::shared_ptr<DataStoreApi> dataStoreApi, std::string token) {
  Task<AppInfo> reading = dataStoreApi->settings().first();
  AppInfo current = co_await std::move(reading);
  Task<void> saving = dataStoreApi->save(current.copy(current.isFirstTime(), std::move(token), current.localType()));
  co_await std::move(saving);
}

Task<void> signInThenSave(Task<std::string> signingIn, std::shared_ptr<DataStoreApi> dataStoreApi,
                          std::shared_ptr<FirebaseAuth> sessionKeeper) {
  std::string token = co_await std::move(signingIn);
  if (!sessionKeeper) {
    Task<void> saving = saveToken(std::move(dataStoreApi), std::move(token));
    co_await std::move(saving);
    co_return;
  }
  // Skipped when another process signed in since: its own save follows its kept session.
  std::function<Task<void>()> save = [dataStoreApi, token] { return saveToken(dataStoreApi, token); };
  Task<bool> saving = sessionKeeper->whileCurrentUserKept(std::move(save));
  co_await std::move(saving);
}

// Saves `updated` once the settings are `item` again; ends the settings collection `watch`
// belongs to when it has.
Task<void> saveIfItemAgain(std::shared_ptr<DataStoreApi> dataStoreApi, AppInfo item, AppInfo updated,
                           AppInfo current, std::shared_ptr<int> watch) {
  if (!(current == item)) co_return;
  Task<bool> saving = dataStoreApi->saveIfCurrent(std::move(item), std::move(updated));
  if (co_await std::move(saving)) throw detail::AbortFlow(watch.get());
}

// After a refused save: the newer settings are normally on their way and cancel this step. But
// they may have come back to `item` before the stream handed them on, and a stream need not hand
// on the same settings again, so the step watches the settings itself and saves once they are
// `item` again; only a cancellation ends the watch otherwise.
Task<void> saveWhenItemAgain(std::shared_ptr<DataStoreApi> dataStoreApi, AppInfo item, AppInfo updated) {
  auto watch = std::make_shared<int>(0);
  auto each = [dataStoreApi, item, updated, watch](AppInfo current) {
    return saveIfItemAgain(dataStoreApi, item, updated, std::move(current), watch);
  };
  std::exception_ptr error;
  try {
    Task<void> watching = dataStoreApi->settings().collect(each);
    co_await std::move(watching);
  } catch (...) {
    error = std::current_exception();
  }
  if (error && !detail::isAbortOf(error, watch.get())) std::rethrow_exception(error);
}

Task<std::string> tokenStep(std::shared_ptr<AuthApi> authApi, std::shared_ptr<DataStoreApi> dataStoreApi,
                            AppInfo item) {
  const std::optional<std::string> stored = item.token();
  Task<std::string> refreshing = authApi->token();
  std::string fresh = co_await std::move(refreshing);
  // The stored token wins; the fresh one only fills an empty slot.
  std::string chosen = stored ? *stored : std::move(fresh);
  AppInfo updated = item.copy(item.isFirstTime(), chosen, item.localType());
  Task<bool> saving = dataStoreApi->saveIfCurrent(item, updated);
  if (!co_await std::move(saving)) {
    // The file moved on since this item.
    Task<void> waiting = saveWhenItemAgain(std::move(dataStoreApi), std::move(item), std::move(updated));
    co_await std::move(waiting);
  }
  co_return chosen;
}

}  // namespace

AuthDataSourceImpl::AuthDataSourceImpl(std::shared_ptr<AuthApi> authApi, std::shared_ptr<DataStoreApi> dataStoreApi,
                                       std::shared_ptr<FirebaseAuth> sessionKeeper)
    : authApi_(std::move(authApi)), dataStoreApi_(std::move(dataStoreApi)), sessionKeeper_(std::move(sessionKeeper)) {}

Task<void> AuthDataSourceImpl::facebookLogin(std::optional<AnyValue> context) {
  return signInThenSave(authApi_->facebookLogin(std::move(context)), dataStoreApi_, sessionKeeper_);
}

Task<void> AuthDataSourceImpl::forgotPassword(std::string email) { return authApi_->forgotPassword(std::move(email)); }

Task<void> AuthDataSourceImpl::googleLogin(std::string idToken) {
  return signInThenSave(authApi_->processGoogleLogin(std::move(idToken)), dataStoreApi_, sessionKeeper_);
}

Task<bool> AuthDataSourceImpl::isEmailVerified() { return authApi_->isEmailVerified(); }

Task<void> AuthDataSourceImpl::loginAnonymous() {
  return signInThenSave(authApi_->loginAnonymous(), dataStoreApi_, sessionKeeper_);
}

Task<void> AuthDataSourceImpl::loginWithCredentials(std::string email, std::string password) {
  return signInThenSave(authApi_->loginWithCredentials(std::move(email), std::move(password)), dataStoreApi_,
                        sessionKeeper_);
}

Task<void> AuthDataSourceImpl::registerUserCredentials(std::string email, std::string password) {
  return signInThenSave(authApi_->registerUserCredentials(std::move(email), std::move(password)), dataStoreApi_,
                        sessionKeeper_);
}

Task<void> AuthDataSourceImpl::sendEmailVerification() { return authApi_->verifyEmail(); }

Flow<std::string> AuthDataSourceImpl::token() {
  auto authApi = authApi_;
  auto dataStoreApi = dataStoreApi_;
  return dataStoreApi_->settings().mapLatest(
      [authApi, dataStoreApi](AppInfo item) { return tokenStep(authApi, dataStoreApi, std::move(item)); });
}

}  // namespace corvanta

#include "corvanta/data/user/datasource/user_data_source_impl.h"

#include <exception>
#include <optional>
#include <utility>

#include "corvanta/core/error/throwable.h"
#include "corvanta/models/error/no_session_exception.h"
#include "corvanta/models/mappers/profile_mappers.h"

namespace corvanta {

UserDataSourceImpl::UserDataSourceImpl(std::shared_ptr<UserDao> userDao, std::shared_ptr<UserApi> userApi,
                                       SignedInEmail signedInEmail)
    : userDao_(std::move(userDao)), userApi_(std::move(userApi)), signedInEmail_(std::move(signedInEmail)) {}

bool UserDataSourceImpl::belongsToSignedInAccount(const Profile& cached) const {
  // The row's key is the e-mail the backend answered for its account. Asked when the answer is
  // about to be given, not when the read began: a sign-in may have switched accounts meanwhile.
  const std::optional<std::string> email = signedInEmail_ ? signedInEmail_() : std::nullopt;
  return email && !email->empty() && *email == cached.email();
}

Task<UserResponse> UserDataSourceImpl::getUser() {
  // Outside the guard: a cache that cannot be read fails the call as it is, before any request.
  std::optional<Profile> cached = co_await userDao_->getProfileByEmail(std::nullopt);

  std::exception_ptr transportError;
  std::exception_ptr otherError;
  try {
    UserResponse response = co_await userApi_->getUser();
    // One write that leaves exactly the answered row, decided inside its transaction: it does
    // not trust the read above, which other reads may have overtaken since (another account's
    // row renamed or removed, the same row inserted by a call that overlapped this one).
    co_await userDao_->keepOnly(toProfile(response));
    co_return response;
  } catch (const IOException&) {
    transportError = std::current_exception();
  } catch (const Exception&) {
    otherError = std::current_exception();
  }
  // Fatal kinds were not caught above and have passed up unchanged. Another account's row is
  // as good as none: it is never shown to whoever is signed in now.
  if (transportError) {
    if (cached && belongsToSignedInAccount(*cached)) co_return toUserRemote(*cached);
    throw NoSessionException(transportError);
  }
  throw NoSessionException(otherError);
}

Task<void> UserDataSourceImpl::forgetOtherAccounts() {
  try {
    // One row at most; a second one only in a cache written before that held. A row that does
    // not go (a host's store that keeps it) ends the loop instead of spinning on it.
    std::optional<std::string> removed;
    while (std::optional<Profile> cached = co_await userDao_->getProfileByEmail(std::nullopt)) {
      if (belongsToSignedInAccount(*cached) || cached->email() == removed) break;
      removed = cached->email();
      co_await userDao_->deleteProfile(*removed);
    }
  } catch (const CancellationException&) {
    throw;
  } catch (const Exception&) {
    // The sign-in stands: a row left behind is still never answered to this account.
  }
}

Task<UserResponse> UserDataSourceImpl::registerUser() {
  UserResponse response = co_await userApi_->registerUser();
  // The new account's profile takes the place of any other account's row.
  co_await userDao_->insertAlone(toProfile(response));
  co_return response;
}

Task<UserResponse> UserDataSourceImpl::updateUser(User user) {
  UserResponse response = co_await userApi_->updateUser(std::move(user));
  co_await userDao_->updateProfile(toProfile(response));
  co_return response;
}

}  // namespace corvanta

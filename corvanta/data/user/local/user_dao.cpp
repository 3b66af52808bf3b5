#include "corvanta/data/user/local/user_dao.h"

namespace corvanta {

Task<void> UserDao::keepOnly(Profile profile) {
  // Only the first row can be read without its e-mail: rows of other e-mails are dropped while
  // one comes first, then the profile is written under its own key.
  for (;;) {
    std::optional<Profile> first = co_await getProfileByEmail(std::nullopt);
    if (!first) {
      co_await insert(std::move(profile));
      co_return;
    }
    if (first->email() == profile.email()) {
      if (!(*first == profile)) co_await updateProfile(std::move(profile));
      co_return;
    }
    co_await deleteProfile(first->email());
  }
}

Task<Profile> UserDao::insertAlone(Profile profile) {
  for (;;) {
    std::optional<Profile> first = co_await getProfileByEmail(std::nullopt);
    if (!first || first->email() == profile.email()) co_return co_await insert(std::move(profile));
    co_await deleteProfile(first->email());
  }
}

}  // namespace corvanta

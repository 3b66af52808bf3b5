#include "corvanta/data/user/local/user_dao.h"

namespace corvanta {

// Without a statement that re-keys a row, the replacement becomes the last row; the library's own
// implementation keeps its place.
Task<void> UserDao::replaceProfile(std::string email, Profile profile) {
  co_await deleteProfile(profile.email());
  co_await deleteProfile(std::move(email));
  co_await insert(std::move(profile));
}

}  // namespace corvanta

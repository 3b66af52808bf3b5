#pragma once
// The profile rows of the local cache. The library's own implementation runs each statement at
// once on the calling thread; the operations are tasks so that a host implementation may answer
// later.
#include <optional>
#include <string>

#include "corvanta/core/coroutines/task.h"
#include "corvanta/database/profile.h"

namespace corvanta {

class UserDao {
 public:
  virtual ~UserDao() = default;
  virtual Task<void> deleteProfile(std::string email) = 0;
  // Without an e-mail: the first row; with one: the first row whose e-mail ends with it.
  virtual Task<std::optional<Profile>> getProfileByEmail(std::optional<std::string> email) = 0;
  virtual Task<Profile> insert(Profile profile) = 0;
  // Writes the row keyed by the profile's own e-mail; no row, no change.
  virtual Task<void> updateProfile(Profile profile) = 0;
  // Writes `profile` over the row of `email` (another account's profile), so that the row keeps
  // its place as the first row; a row that already has the profile's e-mail goes first. This
  // default runs the steps one after the other; the library's own implementation makes them one
  // transaction.
  virtual Task<void> replaceProfile(std::string email, Profile profile);
};

}  // namespace corvanta

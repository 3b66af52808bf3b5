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
  // Makes `profile` the cache's one row, whatever the table holds when the write runs: rows of
  // other e-mails go, and the row of its e-mail is inserted or rewritten. This default runs the
  // steps one after the other through the operations above; the library's own implementation
  // makes them one transaction decided inside it.
  virtual Task<void> keepOnly(Profile profile);
  // Inserts `profile` as the cache's one row: rows of other e-mails go first. A row of its own
  // e-mail fails the insert with the store's constraint error and the table stays as it was. This
  // default runs the steps one after the other; the library's own makes them one transaction.
  virtual Task<Profile> insertAlone(Profile profile);
};

}  // namespace corvanta

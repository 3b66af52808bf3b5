#pragma once
// The profile rows of the local cache over the database's statements. Every operation runs its
// statement at once on the calling thread.
#include <memory>
#include <optional>
#include <string>

#include "corvanta/data/user/local/user_dao.h"
#include "corvanta/database/corvanta_database.h"

namespace corvanta {

class UserDaoImpl final : public UserDao {
 public:
  explicit UserDaoImpl(std::shared_ptr<CorvantaDatabase> database);

  Task<void> deleteProfile(std::string email) override;
  Task<std::optional<Profile>> getProfileByEmail(std::optional<std::string> email) override;
  Task<Profile> insert(Profile profile) override;
  Task<void> updateProfile(Profile profile) override;
  Task<void> keepOnly(Profile profile) override;
  Task<Profile> insertAlone(Profile profile) override;

 private:
  std::shared_ptr<CorvantaDatabase> database_;
};

}  // namespace corvanta

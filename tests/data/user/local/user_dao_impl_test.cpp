#include "corvanta/data/user/local/user_dao_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/data/core/database/sql_errors.h"
#include "data/user/profile_cache.h"

namespace corvanta {
namespace {

using ::testing::ElementsAre;
using testing::profileOf;

class UserDaoImplTest : public ::testing::Test {
 protected:
  void insert(const Profile& profile) { runBlocking(cache.dao->insert(profile)); }
  std::optional<Profile> find(std::optional<std::string> email) {
    return runBlocking(cache.dao->getProfileByEmail(std::move(email)));
  }
  testing::ProfileCache cache;
};

TEST_F(UserDaoImplTest, GetProfileByEmailReadsTheFirstRowOrTheFirstWhoseEmailEndsWithTheGivenOne) {
  EXPECT_EQ(find(std::nullopt), std::nullopt);
  insert(profileOf("first@example.com"));
  insert(profileOf("bob@example.com"));
  insert(profileOf("second.bob@example.com"));

  EXPECT_EQ(find(std::nullopt), profileOf("first@example.com"));
  EXPECT_EQ(find(std::string("bob@example.com")), profileOf("bob@example.com"));
  EXPECT_EQ(find(std::string("second.bob@example.com")), profileOf("second.bob@example.com"));
  EXPECT_EQ(find(std::string("@example.com")), profileOf("first@example.com"));
  EXPECT_EQ(find(std::string("nobody@example.com")), std::nullopt);
}

TEST_F(UserDaoImplTest, InsertKeepsAllSixValuesAndRefusesASecondRowOfTheSameEmail) {
  const Profile sparse("ada@example.com", std::nullopt, false, std::nullopt, std::nullopt, LocalType::PREMIUM);
  EXPECT_EQ(runBlocking(cache.dao->insert(sparse)), sparse);
  EXPECT_THROW(insert(profileOf("ada@example.com")), SqliteException);
  EXPECT_THAT(cache.rows(), ElementsAre(sparse));
}

TEST_F(UserDaoImplTest, UpdateWritesTheRowOfTheProfilesOwnEmailAndIgnoresAMissingRow) {
  insert(profileOf("ada@example.com"));
  insert(profileOf("bob@example.com"));
  const Profile changed("bob@example.com", std::nullopt, false, std::nullopt, std::string("push-2"),
                        LocalType::PREMIUM);

  runBlocking(cache.dao->updateProfile(changed));
  runBlocking(cache.dao->updateProfile(profileOf("nobody@example.com", "Nobody")));

  EXPECT_THAT(cache.rows(), ElementsAre(profileOf("ada@example.com"), changed));
}

TEST_F(UserDaoImplTest, DeleteRemovesOnlyTheRowOfThatEmail) {
  insert(profileOf("ada@example.com"));
  insert(profileOf("bob@example.com"));
  runBlocking(cache.dao->deleteProfile("ada@example.com"));
  runBlocking(cache.dao->deleteProfile("nobody@example.com"));
  EXPECT_THAT(cache.rows(), ElementsAre(profileOf("bob@example.com")));
}

TEST_F(UserDaoImplTest, ReplaceWritesOverTheGivenRowInPlaceInOneTransaction) {
  insert(profileOf("earlier@example.com"));
  insert(profileOf("other@example.com"));
  insert(profileOf("ada@example.com", "Old name"));  // the answered e-mail already has a row
  const int before = cache.changes();

  runBlocking(cache.dao->replaceProfile("earlier@example.com", profileOf("ada@example.com", "New name")));

  // The replaced row stays first, so the cache's first row is the answered profile.
  EXPECT_THAT(cache.rows(), ElementsAre(profileOf("ada@example.com", "New name"), profileOf("other@example.com")));
  EXPECT_EQ(cache.changes() - before, 1);  // listeners are told once, after the commit
}

TEST_F(UserDaoImplTest, FailedReplaceLeavesEveryRowAsItWas) {
  insert(profileOf("earlier@example.com"));
  insert(profileOf("ada@example.com"));
  // A trigger that refuses updates fails the second write after the delete ran.
  cache.driver->execute(std::nullopt,
                        "CREATE TRIGGER refuse BEFORE UPDATE ON Profile BEGIN SELECT RAISE(ABORT, 'refused'); END", 0);
  EXPECT_THROW(runBlocking(cache.dao->replaceProfile("earlier@example.com", profileOf("ada@example.com", "New"))),
               SqliteException);
  EXPECT_THAT(cache.rows(), ElementsAre(profileOf("earlier@example.com"), profileOf("ada@example.com")));
}

}  // namespace
}  // namespace corvanta

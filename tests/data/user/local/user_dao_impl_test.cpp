/*
 * Tests the user DAO against a real SQLite-backed profile cache, running each coroutine operation
 * to completion with runBlocking. The fixture's insert and find helpers go through the DAO.
 * cache.rows() reads the table directly, and cache.changes() counts listener notifications, so
 * each test can check both the stored rows and how often watchers were told. The keepOnly and
 * insertAlone case tables are replayed twice: once against the real DAO and once through a wrapper
 * that forwards only the four row operations, so the interface's own versions also run. Each case
 * starts by deleting every row so it begins from an empty table.
 */
#include "corvanta/data/user/local/user_dao_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/data/core/database/sql_errors.h"
#include "data/user/profile_cache.h"

namespace corvanta {
namespace {

using ::testing::ElementsAre;
using testing::profileOf;

class UserDaoImplTest : public ::testing::Test {
 protected:
  // Drops the Profile that insert answers; tests that compare it call the DAO directly.
  void insert(const Profile& profile) { runBlocking(cache.dao->insert(profile)); }
  // A null email asks for the first row in table order. A value matches any row whose email ends
  // with it, as the test below shows.
  std::optional<Profile> find(std::optional<std::string> email) {
    return runBlocking(cache.dao->getProfileByEmail(std::move(email)));
  }
  // Each test gets a fresh cache in its own temporary home, so no rows carry over between tests.
  testing::ProfileCache cache;
};

// Lookup by suffix means several rows can match, and the earliest inserted one wins.
TEST_F(UserDaoImplTest, GetProfileByEmailReadsTheFirstRowOrTheFirstWhoseEmailEndsWithTheGivenOne) {
  // On an empty table even the null lookup finds nothing.
  EXPECT_EQ(find(std::nullopt), std::nullopt);
  insert(profileOf("first@example.com"));
  insert(profileOf("bob@example.com"));
  insert(profileOf("second.bob@example.com"));

  EXPECT_EQ(find(std::nullopt), profileOf("first@example.com"));
  EXPECT_EQ(find(std::string("bob@example.com")), profileOf("bob@example.com"));
  EXPECT_EQ(find(std::string("second.bob@example.com")), profileOf("second.bob@example.com"));
  // All three rows end with "@example.com", so the first inserted row is answered.
  EXPECT_EQ(find(std::string("@example.com")), profileOf("first@example.com"));
  EXPECT_EQ(find(std::string("nobody@example.com")), std::nullopt);
}

TEST_F(UserDaoImplTest, InsertKeepsAllSixValuesAndRefusesASecondRowOfTheSameEmail) {
  // Name, picture and push id are empty, notifications are off and the type is PREMIUM. This
  // checks that nulls, false and the non-default type all survive the round trip.
  const Profile sparse("ada@example.com", std::nullopt, false, std::nullopt, std::nullopt, LocalType::PREMIUM);
  EXPECT_EQ(runBlocking(cache.dao->insert(sparse)), sparse);
  // The unique email constraint makes the second insert throw; the check below confirms the first
  // row is untouched.
  EXPECT_THROW(insert(profileOf("ada@example.com")), SqliteException);
  EXPECT_THAT(cache.rows(), ElementsAre(sparse));
}

// updateProfile finds the row by the profile's own email. A profile whose email has no row raises
// nothing and writes nothing.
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
  // Deleting an email that has no row is not an error.
  runBlocking(cache.dao->deleteProfile("nobody@example.com"));
  EXPECT_THAT(cache.rows(), ElementsAre(profileOf("bob@example.com")));
}

// What the cache holds before keepOnly writes the answered profile.
struct KeepOnlyCase {
  // Label shown by SCOPED_TRACE when a case fails.
  std::string name;
  // Rows inserted in this order before the call, which fixes table order.
  std::vector<Profile> before;
  int changes;  // listener calls the write makes: none when the row already holds every value
};

// Every case must end with the answered profile as the only row. Only "the same row" expects zero
// notifications, because that row already holds every value.
std::vector<KeepOnlyCase> keepOnlyCases() {
  const Profile answered = profileOf("ada@example.com", "New name");
  return {
      {"empty", {}, 1},
      {"the same row", {answered}, 0},
      {"its own row, older", {profileOf("ada@example.com", "Old name")}, 1},
      {"another account's row", {profileOf("earlier@example.com")}, 1},
      {"several rows, its own last",
       {profileOf("earlier@example.com"), profileOf("other@example.com"), profileOf("ada@example.com", "Old name")},
       1},
      {"its own row first, another after", {answered, profileOf("other@example.com")}, 1},
  };
}

TEST_F(UserDaoImplTest, KeepOnlyLeavesExactlyTheGivenRowInOneTransaction) {
  const Profile answered = profileOf("ada@example.com", "New name");
  for (const auto& c : keepOnlyCases()) {
    SCOPED_TRACE(c.name);
    // Setup deletions and inserts also notify the listener, which is why the count is read only
    // after setup.
    for (const Profile& row : cache.rows()) runBlocking(cache.dao->deleteProfile(row.email()));
    for (const Profile& row : c.before) insert(row);
    const int before = cache.changes();

    runBlocking(cache.dao->keepOnly(answered));

    // Other accounts' rows, including those after the profile's own, are gone.
    EXPECT_THAT(cache.rows(), ElementsAre(answered));
    EXPECT_EQ(cache.changes() - before, c.changes);  // told once, after the commit
  }
}

TEST_F(UserDaoImplTest, FailedKeepOnlyLeavesEveryRowAsItWas) {
  insert(profileOf("earlier@example.com"));
  insert(profileOf("ada@example.com"));
  // A trigger that refuses updates fails the write after the other account's row was deleted.
  cache.driver->execute(std::nullopt,
                        "CREATE TRIGGER refuse BEFORE UPDATE ON Profile BEGIN SELECT RAISE(ABORT, 'refused'); END", 0);
  // The whole keepOnly must roll back, so the count must not move either.
  const int before = cache.changes();
  EXPECT_THROW(runBlocking(cache.dao->keepOnly(profileOf("ada@example.com", "New"))), SqliteException);
  // The other account's row is back, in its original place, so its deletion was undone along with
  // the refused update.
  EXPECT_THAT(cache.rows(), ElementsAre(profileOf("earlier@example.com"), profileOf("ada@example.com")));
  EXPECT_EQ(cache.changes(), before);
}

// What the cache holds before insertAlone writes a registered profile.
struct InsertAloneCase {
  std::string name;
  std::vector<Profile> before;
  bool refused;  // a row of the profile's own e-mail is there
};

// Only the last case holds a row with the registered profile's own email, so only that insert is
// refused.
std::vector<InsertAloneCase> insertAloneCases() {
  return {
      {"empty", {}, false},
      {"another account's row", {profileOf("earlier@example.com")}, false},
      {"several other rows", {profileOf("earlier@example.com"), profileOf("other@example.com")}, false},
      {"another account's row, then its own", {profileOf("earlier@example.com"), profileOf("ada@example.com")}, true},
  };
}

TEST_F(UserDaoImplTest, InsertAloneReplacesOtherAccountsRowsAndARefusedInsertRemovesNothing) {
  const Profile registered = profileOf("ada@example.com", "Registered");
  for (const auto& c : insertAloneCases()) {
    SCOPED_TRACE(c.name);
    for (const Profile& row : cache.rows()) runBlocking(cache.dao->deleteProfile(row.email()));
    for (const Profile& row : c.before) insert(row);
    const int before = cache.changes();

    if (c.refused) {
      EXPECT_THROW(runBlocking(cache.dao->insertAlone(registered)), SqliteException);
      // The rows equal the setup exactly, so the earlier deletion of the other account's row was
      // rolled back too.
      EXPECT_EQ(cache.rows(), c.before);
      EXPECT_EQ(cache.changes(), before);
    } else {
      EXPECT_EQ(runBlocking(cache.dao->insertAlone(registered)), registered);
      EXPECT_THAT(cache.rows(), ElementsAre(registered));
      // Deleting the other rows and inserting count as one notification.
      EXPECT_EQ(cache.changes() - before, 1);  // told once, after the commit
    }
  }
}

// A cache that offers only the four row operations, as another implementation of the interface
// would: keepOnly and insertAlone are then the interface's own step-by-step versions.
class RowOperationsOnly final : public UserDao {
 public:
  // keepOnly and insertAlone are not overridden, so calls on this wrapper run the UserDao versions
  // built from the four forwarded operations.
  explicit RowOperationsOnly(std::shared_ptr<UserDao> inner) : inner_(std::move(inner)) {}
  Task<void> deleteProfile(std::string email) override { return inner_->deleteProfile(std::move(email)); }
  Task<std::optional<Profile>> getProfileByEmail(std::optional<std::string> email) override {
    return inner_->getProfileByEmail(std::move(email));
  }
  Task<Profile> insert(Profile profile) override { return inner_->insert(std::move(profile)); }
  Task<void> updateProfile(Profile profile) override { return inner_->updateProfile(std::move(profile)); }

 private:
  std::shared_ptr<UserDao> inner_;
};

// Unlike the transactional test, only the first row and the null lookup are checked. In "its own
// row first, another after" the other account's row may stay behind.
TEST_F(UserDaoImplTest, StepByStepKeepOnlyWritesTheProfileOverEveryRowThatComesBeforeIt) {
  RowOperationsOnly plain(cache.dao);
  const Profile answered = profileOf("ada@example.com", "New name");
  for (const auto& c : keepOnlyCases()) {
    SCOPED_TRACE(c.name);
    for (const Profile& row : cache.rows()) runBlocking(cache.dao->deleteProfile(row.email()));
    for (const Profile& row : c.before) insert(row);

    runBlocking(plain.keepOnly(answered));

    // Rows after the profile's own cannot be reached through the first-row read.
    const std::vector<Profile> rows = cache.rows();
    // Stops this case before front() would be called on an empty vector.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), answered);
    EXPECT_EQ(find(std::nullopt), answered);
  }
}

// The refused case only checks the exception; rows are not compared afterwards.
TEST_F(UserDaoImplTest, StepByStepInsertAloneRemovesOtherAccountsRowsThenInserts) {
  RowOperationsOnly plain(cache.dao);
  const Profile registered = profileOf("ada@example.com", "Registered");
  for (const auto& c : insertAloneCases()) {
    SCOPED_TRACE(c.name);
    for (const Profile& row : cache.rows()) runBlocking(cache.dao->deleteProfile(row.email()));
    for (const Profile& row : c.before) insert(row);

    if (c.refused) {
      EXPECT_THROW(runBlocking(plain.insertAlone(registered)), SqliteException);
    } else {
      runBlocking(plain.insertAlone(registered));
      EXPECT_THAT(cache.rows(), ElementsAre(registered));
    }
  }
}

}  // namespace
}  // namespace corvanta

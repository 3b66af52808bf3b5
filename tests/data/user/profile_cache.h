/*
 * Builds the fixture shared by the DAO tests. It holds a temporary home, a driver and database on
 * it, the generated queries, a UserDaoImpl over that database, and a notification counter. Members
 * initialise in declaration order, and each one uses those above it, so reordering them breaks
 * construction. The constructor attaches the counter to getProfileSingle, so changes() counts
 * notifications for the Profile table. rows() reads every row with its own query rather than
 * through the DAO.
 */
#pragma once
// A real profile cache in a fresh SQLite file, with a listener that counts the table's changes
// and a reader of all rows in table order.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "corvanta/data/user/local/user_dao_impl.h"
#include "corvanta/database/corvanta_database.h"
#include "corvanta/database/database_driver_factory.h"
#include "data/core/database/temp_home.h"

namespace corvanta::testing {

class ChangeCounter : public QueryListener {
 public:
  // Atomic because notifications may arrive on another thread than the one reading the count.
  void queryResultsChanged() override { ++changes; }
  std::atomic<int> changes{0};
};

class ProfileCache {
 public:
  ProfileCache() {
    queries->getProfileSingle()->addListener(counter);
  }

  std::vector<Profile> rows() const {
    static const std::string sql = "SELECT * FROM Profile";  // the query keeps a reference
    auto all = std::make_shared<SimpleQuery<Profile>>(
        -1, std::vector<std::string>{"Profile"}, driver, "test", "allRows", sql,
        [](SqlCursor& cursor) {
          // Column 2 maps to true only when it equals 1. Email and type are dereferenced without a
          // check, so a stored NULL there would not map.
          return Profile(*cursor.getString(0), cursor.getString(1), *cursor.getLong(2) == 1, cursor.getString(3),
                         cursor.getString(4), LocalType::valueOf(*cursor.getString(5)));
        });
    return all->executeAsList();
  }
  int changes() const { return counter->changes.load(); }
  std::string path() const { return home / ".local/share/databases/corvanta.db"; }

  TempHome home;
  std::shared_ptr<SqliteDriver> driver = DatabaseDriverFactory::createDriver(home.environment());
  std::shared_ptr<CorvantaDatabase> database =
      CorvantaDatabase::invoke(driver, Profile::Adapter(std::make_shared<TypeColumnAdapter>()));
  std::shared_ptr<CorvantaDatabaseQueries> queries = database->corvantaDatabaseQueries();
  std::shared_ptr<UserDaoImpl> dao = std::make_shared<UserDaoImpl>(database);
  std::shared_ptr<ChangeCounter> counter = std::make_shared<ChangeCounter>();
};

// Notifications are always on, and picture and push id are fixed. Two calls with the same
// arguments therefore compare equal, which lets tests rebuild expected rows.
inline Profile profileOf(const std::string& email, std::optional<std::string> name = "Ada",
                         LocalType type = LocalType::REGULAR) {
  return Profile(email, std::move(name), true, std::string("pic.png"), std::string("push-1"), type);
}

}  // namespace corvanta::testing

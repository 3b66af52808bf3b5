#pragma once
// Opens the SQLite driver on "corvanta.db" in the user's Application Support directory, under
// "databases".
#include <memory>

#include "corvanta/data/core/database/sqlite_driver.h"
#include "corvanta/data/core/database/user_directories.h"

namespace corvanta {

class DatabaseDriverFactory {
 public:
  static constexpr const char* kDatabaseName = "corvanta.db";

  // A new driver on each call; builds the "databases" directory, opens nothing.
  std::shared_ptr<SqlDriver> createDriver() const;
  // The same with the directories looked up through `env` instead of the process environment.
  static std::shared_ptr<SqliteDriver> createDriver(const EnvironmentLookup& env);
};

}  // namespace corvanta

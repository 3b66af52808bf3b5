/*
 * Builds SQLite drivers on the profile schema. When an Application Support directory is found, the
 * database goes in its databases subfolder; otherwise the driver is given no directory.
 */
#include "corvanta/database/database_driver_factory.h"

#include "corvanta/database/corvanta_database.h"

namespace corvanta {

std::shared_ptr<SqlDriver> DatabaseDriverFactory::createDriver() const { return createDriver(processEnvironment); }

std::shared_ptr<SqliteDriver> DatabaseDriverFactory::createDriver(const EnvironmentLookup& env) {
  std::optional<std::string> directory;
  if (auto support = applicationSupportDirectory(env)) directory = *support + "/databases";
  return std::make_shared<SqliteDriver>(CorvantaDatabase::Schema(), kDatabaseName, std::move(directory));
}

}  // namespace corvanta

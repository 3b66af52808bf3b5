/*
 * Defines the profile schema and the database factory. create runs the table's DDL on a fresh
 * database, migrate is empty so a version change alters nothing, and invoke wraps a driver in
 * CorvantaDatabaseImpl.
 */
#include "corvanta/database/shared/corvanta_database_impl.h"

#include "corvanta/core/no_destroy.h"

namespace corvanta {

const char* CorvantaDatabaseSchema::createTableSql() {
  // The column order here is the one bindProfileColumns and rowMapper use. email's PRIMARY KEY
  // provides the uniqueness that the upsert's ON CONFLICT(email) depends on.
  return "CREATE TABLE Profile (\n"
         "    email TEXT PRIMARY KEY,\n"
         "    name TEXT,\n"
         "    notificationsEnabled INTEGER NOT NULL,\n"
         "    profilePicture TEXT,\n"
         "    pushId TEXT,\n"
         "    type TEXT NOT NULL\n"
         ")";
}

void CorvantaDatabaseSchema::create(SqlDriver& driver) const {
  // No identifier: compiled for this one run and discarded.
  driver.execute(std::nullopt, createTableSql(), 0);
}

void CorvantaDatabaseSchema::migrate(SqlDriver&, std::int64_t, std::int64_t) const {}

const SqlSchema& CorvantaDatabase::Schema() {
  static const NoDestroy<CorvantaDatabaseSchema> schema;  // the driver uses it until the process has ended
  return *schema;
}

std::shared_ptr<CorvantaDatabase> CorvantaDatabase::invoke(std::shared_ptr<SqlDriver> driver,
                                                           Profile::Adapter ProfileAdapter) {
  return std::make_shared<CorvantaDatabaseImpl>(std::move(driver), std::move(ProfileAdapter));
}

}  // namespace corvanta

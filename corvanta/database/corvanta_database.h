#pragma once
// The profile cache database: its queries and transactions, the schema, and the factory that
// builds it on a driver.
#include <cstdint>
#include <memory>

#include "corvanta/data/core/database/sql_driver.h"
#include "corvanta/data/core/database/transacter.h"
#include "corvanta/database/corvanta_database_queries.h"
#include "corvanta/database/profile.h"

namespace corvanta {

class CorvantaDatabase : public virtual Transacter {
 public:
  virtual std::shared_ptr<CorvantaDatabaseQueries> corvantaDatabaseQueries() const = 0;

  // The schema object: version 1, the Profile table; migrating does nothing.
  static const SqlSchema& Schema();
  // A new database on `driver`; nothing is opened.
  static std::shared_ptr<CorvantaDatabase> invoke(std::shared_ptr<SqlDriver> driver, Profile::Adapter ProfileAdapter);
};

}  // namespace corvanta

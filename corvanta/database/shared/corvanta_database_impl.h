/*
 * Ties the database to one driver: the implementation's transacter and its queries object share
 * that driver. The queries object is created once and handed out as the same shared instance on
 * every call. transaction only forwards to TransacterImpl's version.
 */
#pragma once
#include <memory>

#include "corvanta/database/corvanta_database.h"

namespace corvanta {

class CorvantaDatabaseImpl final : public TransacterImpl, public CorvantaDatabase {
 public:
  CorvantaDatabaseImpl(std::shared_ptr<SqlDriver> driver, Profile::Adapter ProfileAdapter)
      : TransacterImpl(driver),
        corvantaDatabaseQueries_(std::make_shared<CorvantaDatabaseQueries>(driver, std::move(ProfileAdapter))) {}

  // Returns the same queries object on every call, so all statements and listeners go through one
  // driver.
  std::shared_ptr<CorvantaDatabaseQueries> corvantaDatabaseQueries() const override {
    return corvantaDatabaseQueries_;
  }
  void transaction(bool noEnclosing, std::function<void(TransactionWithoutReturn&)> body) override {
    TransacterImpl::transaction(noEnclosing, std::move(body));
  }

 private:
  std::shared_ptr<CorvantaDatabaseQueries> corvantaDatabaseQueries_;
};

// Creates the Profile table; the version lives in "PRAGMA user_version".
class CorvantaDatabaseSchema final : public SqlSchema {
 public:
  static const char* createTableSql();
  std::int64_t version() const override { return 1; }
  void create(SqlDriver& driver) const override;
  void migrate(SqlDriver& driver, std::int64_t oldVersion, std::int64_t newVersion) const override;
};

}  // namespace corvanta

#pragma once
// SqlDriver over the SQLite C API: one writer and one read-only reader connection, each behind
// its own lock, opened at the first statement that needs them. The first connection switches the
// file to WAL and brings the schema to its version; every connection keeps its compiled
// statements under their identifiers.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "corvanta/data/core/database/sql_driver.h"

namespace corvanta {

class SqliteConnection;

class SqliteDriver final : public SqlDriver {
 public:
  // `directory` is where the file `name` lives; it (and any missing parent) is made, owner-only,
  // when the driver is built. An absent directory makes every statement fail.
  SqliteDriver(const SqlSchema& schema, std::string name, std::optional<std::string> directory);
  ~SqliteDriver() override;
  SqliteDriver(const SqliteDriver&) = delete;
  SqliteDriver& operator=(const SqliteDriver&) = delete;

  // The database file's path; absent without a directory.
  const std::optional<std::string>& path() const noexcept { return path_; }

  std::int64_t execute(std::optional<std::int32_t> identifier, const std::string& sql, int parameters,
                       const SqlBinder& binders = {}) override;
  void executeQuery(std::optional<std::int32_t> identifier, const std::string& sql,
                    const std::function<void(SqlCursor&)>& block, int parameters,
                    const SqlBinder& binders = {}) override;

  std::unique_ptr<Transaction> newTransaction() override;
  Transaction* currentTransaction() override;

  void addListener(const std::vector<std::string>& queryKeys, std::shared_ptr<QueryListener> listener) override;
  void removeListener(const std::vector<std::string>& queryKeys,
                      const std::shared_ptr<QueryListener>& listener) override;
  void notifyListeners(const std::vector<std::string>& queryKeys) override;

  // How many statements each connection holds compiled (0 for a connection not yet open).
  std::size_t cachedStatementCount(bool writer);

 private:
  class SqliteTransaction;
  struct Slot {
    std::mutex mutex;
    std::unique_ptr<SqliteConnection> connection;
  };

  template <class F>
  auto withConnection(bool write, F&& use);
  SqliteConnection& open(Slot& slot, bool readOnly);
  void setUpFirstConnection(SqliteConnection& connection);

  const SqlSchema& schema_;
  std::optional<std::string> path_;
  Slot writer_;
  Slot reader_;
  std::atomic<bool> firstConnectionDone_{false};


  std::mutex listenersMutex_;
  std::unordered_map<std::string, std::vector<std::shared_ptr<QueryListener>>> listeners_;
};

}  // namespace corvanta

#pragma once
// The typed SQL layer's view of a database: statements with bound parameters, cursors over
// results, transactions bound to the calling thread and per-table change listeners.
// Parameter and column indices are 0-based.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvanta {

class SqlCursor {
 public:
  virtual ~SqlCursor() = default;
  // Moves to the next row; false when there is none.
  virtual bool next() = 0;
  virtual std::optional<std::string> getString(int index) = 0;
  virtual std::optional<std::int64_t> getLong(int index) = 0;
  virtual std::optional<double> getDouble(int index) = 0;
  virtual std::optional<std::vector<std::uint8_t>> getBytes(int index) = 0;
  // An integer column read as true exactly when it is 1.
  std::optional<bool> getBoolean(int index) {
    const auto v = getLong(index);
    if (!v) return std::nullopt;
    return *v == 1;
  }
};

class SqlPreparedStatement {
 public:
  virtual ~SqlPreparedStatement() = default;
  // An absent value binds SQL NULL.
  virtual void bindString(int index, const std::optional<std::string>& value) = 0;
  virtual void bindLong(int index, std::optional<std::int64_t> value) = 0;
  virtual void bindDouble(int index, std::optional<double> value) = 0;
  virtual void bindBytes(int index, const std::optional<std::vector<std::uint8_t>>& value) = 0;
  // A boolean binds the integer 1 or 0.
  void bindBoolean(int index, std::optional<bool> value) {
    bindLong(index, value ? std::optional<std::int64_t>(*value ? 1 : 0) : std::nullopt);
  }
};

using SqlBinder = std::function<void(SqlPreparedStatement&)>;

class QueryListener {
 public:
  virtual ~QueryListener() = default;
  virtual void queryResultsChanged() = 0;
};

class SqlDriver;
class TransacterImpl;

// One level of a (possibly nested) transaction. The driver makes them; the transacter drives them.
class Transaction {
 public:
  explicit Transaction(Transaction* enclosing) noexcept : enclosing_(enclosing) {}
  virtual ~Transaction() = default;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  Transaction* enclosingTransaction() const noexcept { return enclosing_; }

  // Ends this level: the outermost one commits when it and every nested level succeeded and
  // rolls back otherwise; a nested one hands back to its enclosing level.
  virtual void endTransaction(bool successful) = 0;

  // Bookkeeping shared with the transacter.
  bool successful = false;
  bool childrenSuccessful = true;
  std::set<std::int32_t> registeredQueries;
  std::set<std::string> pendingTables;
  std::vector<std::function<void()>> postCommitHooks;
  std::vector<std::function<void()>> postRollbackHooks;

 private:
  Transaction* enclosing_;
};

class SqlDriver {
 public:
  virtual ~SqlDriver() = default;

  // Runs a statement that returns no rows; answers the number of rows it changed. A statement
  // with an identifier is compiled once per connection and reused; one without is compiled for
  // this run only.
  virtual std::int64_t execute(std::optional<std::int32_t> identifier, const std::string& sql,
                               int parameters, const SqlBinder& binders = {}) = 0;
  // Runs a query and hands its cursor to `block`, which reads the rows it needs.
  virtual void executeQuery(std::optional<std::int32_t> identifier, const std::string& sql,
                            const std::function<void(SqlCursor&)>& block, int parameters,
                            const SqlBinder& binders = {}) = 0;

  // Starts a transaction on the calling thread, nested in the thread's current one if any.
  virtual std::unique_ptr<Transaction> newTransaction() = 0;
  // The calling thread's innermost open transaction, or null.
  virtual Transaction* currentTransaction() = 0;

  virtual void addListener(const std::vector<std::string>& queryKeys,
                           std::shared_ptr<QueryListener> listener) = 0;
  virtual void removeListener(const std::vector<std::string>& queryKeys,
                              const std::shared_ptr<QueryListener>& listener) = 0;
  // Tells every listener of any of the keys, once each.
  virtual void notifyListeners(const std::vector<std::string>& queryKeys) = 0;

 protected:
  // For drivers that keep transaction levels per thread: the calling thread's innermost open
  // level of this driver (null when none), and setting it (null when the outermost ends).
  Transaction* threadTransaction() const noexcept;
  void setThreadTransaction(Transaction* level);
};

class SqlSchema {
 public:
  virtual ~SqlSchema() = default;
  virtual std::int64_t version() const = 0;
  virtual void create(SqlDriver& driver) const = 0;
  virtual void migrate(SqlDriver& driver, std::int64_t oldVersion, std::int64_t newVersion) const = 0;
};

// Converts between a record field and its stored column value.
template <class T, class S>
class ColumnAdapter {
 public:
  virtual ~ColumnAdapter() = default;
  virtual T decode(const S& databaseValue) const = 0;
  virtual S encode(const T& value) const = 0;
};

}  // namespace corvanta

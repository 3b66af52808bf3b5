#include "corvanta/data/core/database/sqlite_driver.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include "corvanta/core/error/throwable.h"
#include "corvanta/data/core/database/sql_errors.h"
#include "corvanta/data/core/database/user_directories.h"

namespace corvanta {

// ---- connection ---------------------------------------------------------------------------

class SqliteConnection {
 public:
  explicit SqliteConnection(sqlite3* db) noexcept : db_(db) {}
  ~SqliteConnection() {
    for (auto& [id, stmt] : cache_) sqlite3_finalize(stmt);
    for (auto& [sql, stmt] : kept_) sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  sqlite3* db() const noexcept { return db_; }
  std::size_t cachedCount() const noexcept { return cache_.size(); }

  [[noreturn]] void fail() const {
    throw SqliteException(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
  }
  void check(int rc) const {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) fail();
  }

  // A compiled statement: the cached one for an identifier, or a fresh one the caller finalizes.
  sqlite3_stmt* statement(std::optional<std::int32_t> identifier, const std::string& sql) {
    if (identifier) {
      if (auto it = cache_.find(*identifier); it != cache_.end()) return it->second;
    }
    sqlite3_stmt* stmt = compile(sql.c_str(), static_cast<int>(sql.size()), identifier.has_value());
    if (identifier) cache_.emplace(*identifier, stmt);
    return stmt;
  }

  // Runs SQL that needs no parameters and whose rows, if any, are not read.
  void exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
      std::string text = message ? message : sqlite3_errstr(rc);
      sqlite3_free(message);
      throw SqliteException(sqlite3_extended_errcode(db_), text);
    }
  }

  // exec() for the few fixed statements that every transaction runs (BEGIN, COMMIT, ROLLBACK):
  // compiled once and kept, since compiling each time costs more than running them. `sql` is a
  // string literal; its address names it.
  void execKept(const char* sql) {
    auto it = std::find_if(kept_.begin(), kept_.end(), [sql](const auto& entry) { return entry.first == sql; });
    sqlite3_stmt* stmt = it != kept_.end() ? it->second : kept_.emplace_back(sql, compile(sql, -1, true)).second;
    Held held(*this, stmt, true);
    check(sqlite3_step(stmt));
  }

  // First column of the first row as text (empty when there is no row).
  std::string scalarText(const char* sql) {
    std::string out;
    Held held(*this, statement(std::nullopt, sql), false);
    const int rc = sqlite3_step(held.stmt);
    if (rc == SQLITE_ROW) {
      const auto* t = sqlite3_column_text(held.stmt, 0);
      if (t) out.assign(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(held.stmt, 0)));
    } else {
      check(rc);
    }
    return out;
  }

  // Resets a cached statement, or finalizes an uncached one, when the run ends.
  struct Held {
    Held(SqliteConnection& c, sqlite3_stmt* s, bool cached) noexcept : connection(c), stmt(s), cached(cached) {}
    ~Held() {
      if (cached) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
      } else {
        sqlite3_finalize(stmt);
      }
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    SqliteConnection& connection;
    sqlite3_stmt* stmt;
    bool cached;
  };

 private:
  sqlite3* db_;
  // Compiles `sql` (`length` bytes, -1: up to its end); raises the connection's error.
  sqlite3_stmt* compile(const char* sql, int length, bool kept) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, length, kept ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      fail();
    }
    return stmt;
  }

  std::unordered_map<std::int32_t, sqlite3_stmt*> cache_;
  std::vector<std::pair<const char*, sqlite3_stmt*>> kept_;  // see execKept
};

namespace {

// The file holds the user's profile, so it is owner-only; SQLite gives its WAL and shared-memory
// files the database file's mode. Closing any descriptor of the file would drop every POSIX lock
// this process holds on it, SQLite's included, and let another process delete a live WAL: so an
// existing file is never opened here, only tightened by path, and a missing one is made with
// O_EXCL, which succeeds only when no connection can be using the file.
void makeOwnerOnlyFile(const std::string& path) {
  if (int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) {
    ::close(fd);
    return;
  }
  // A file wider than owner-only (from an older build, or made by another program) is narrowed,
  // together with any journal left beside it.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string file = path + suffix;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
      ::chmod(file.c_str(), st.st_mode & 0700);
    }
  }
}

class Statement final : public SqlPreparedStatement {
 public:
  Statement(SqliteConnection& c, sqlite3_stmt* s) noexcept : connection_(c), stmt_(s) {}
  void bindString(int index, const std::optional<std::string>& value) override {
    check(value ? sqlite3_bind_text(stmt_, index + 1, value->data(), static_cast<int>(value->size()),
                                    SQLITE_TRANSIENT)
                : sqlite3_bind_null(stmt_, index + 1));
  }
  void bindLong(int index, std::optional<std::int64_t> value) override {
    check(value ? sqlite3_bind_int64(stmt_, index + 1, *value) : sqlite3_bind_null(stmt_, index + 1));
  }
  void bindDouble(int index, std::optional<double> value) override {
    check(value ? sqlite3_bind_double(stmt_, index + 1, *value) : sqlite3_bind_null(stmt_, index + 1));
  }
  void bindBytes(int index, const std::optional<std::vector<std::uint8_t>>& value) override {
    check(value ? sqlite3_bind_blob(stmt_, index + 1, value->data(), static_cast<int>(value->size()),
                                    SQLITE_TRANSIENT)
                : sqlite3_bind_null(stmt_, index + 1));
  }

 private:
  void check(int rc) const {
    if (rc != SQLITE_OK) connection_.fail();
  }
  SqliteConnection& connection_;
  sqlite3_stmt* stmt_;
};

class Cursor final : public SqlCursor {
 public:
  Cursor(SqliteConnection& c, sqlite3_stmt* s) noexcept : connection_(c), stmt_(s) {}
  bool next() override {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    connection_.fail();
  }
  std::optional<std::string> getString(int index) override {
    if (isNull(index)) return std::nullopt;
    const auto* t = sqlite3_column_text(stmt_, index);
    return std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
  }
  std::optional<std::int64_t> getLong(int index) override {
    if (isNull(index)) return std::nullopt;
    return sqlite3_column_int64(stmt_, index);
  }
  std::optional<double> getDouble(int index) override {
    if (isNull(index)) return std::nullopt;
    return sqlite3_column_double(stmt_, index);
  }
  std::optional<std::vector<std::uint8_t>> getBytes(int index) override {
    if (isNull(index)) return std::nullopt;
    const auto* b = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
    return std::vector<std::uint8_t>(b, b + sqlite3_column_bytes(stmt_, index));
  }

 private:
  bool isNull(int index) const noexcept { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }
  SqliteConnection& connection_;
  sqlite3_stmt* stmt_;
};

// Set while the first connection brings the schema up to date, so the schema's own statements
// run on that connection instead of waiting for its lock.
thread_local const SqliteDriver* tlSetupDriver = nullptr;
thread_local SqliteConnection* tlSetupConnection = nullptr;

// The connection locks this thread holds: a statement run from inside another's row mapper on
// the same connection would wait for itself forever, so it fails instead.
thread_local std::vector<const void*> tlHeldSlots;

struct SlotHold {
  explicit SlotHold(const void* slot) {
    if (std::find(tlHeldSlots.begin(), tlHeldSlots.end(), slot) != tlHeldSlots.end()) {
      throw IllegalStateException(std::optional<std::string>(
          "A statement cannot run on a connection that this thread is already using (inside a row mapper)"));
    }
    tlHeldSlots.push_back(slot);
  }
  ~SlotHold() { tlHeldSlots.pop_back(); }
  SlotHold(const SlotHold&) = delete;
  SlotHold& operator=(const SlotHold&) = delete;
};

}  // namespace

// ---- transactions -------------------------------------------------------------------------

class SqliteDriver::SqliteTransaction final : public Transaction {
 public:
  SqliteTransaction(SqliteDriver& driver, Transaction* enclosing) noexcept
      : Transaction(enclosing), driver_(driver) {}

  void endTransaction(bool successful) override {
    if (enclosingTransaction() != nullptr) {
      driver_.setThreadTransaction(enclosingTransaction());
      return;
    }
    // The outermost level owns the writer's lock from newTransaction() until here.
    struct Release {
      SqliteDriver& d;
      ~Release() {
        d.setThreadTransaction(nullptr);
        d.writer_.mutex.unlock();
      }
    } release{driver_};
    SqliteConnection& c = *driver_.writer_.connection;
    if (successful && childrenSuccessful) {
      try {
        c.execKept("COMMIT");
        return;
      } catch (...) {
        if (!sqlite3_get_autocommit(c.db())) sqlite3_exec(c.db(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
      }
    }
    if (!sqlite3_get_autocommit(c.db())) c.execKept("ROLLBACK");
  }

 private:
  SqliteDriver& driver_;
};

// ---- driver -------------------------------------------------------------------------------

SqliteDriver::SqliteDriver(const SqlSchema& schema, std::string name, std::optional<std::string> directory)
    : schema_(schema) {
  if (directory) {
    // A directory that cannot be made is not an error here: the first statement reports it.
    makeOwnerOnlyDirectories(*directory);
    std::string dir = *directory;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    path_ = dir + name;
  }
}

SqliteDriver::~SqliteDriver() = default;

Transaction* SqliteDriver::currentTransaction() { return threadTransaction(); }

SqliteConnection& SqliteDriver::open(Slot& slot, bool readOnly) {
  if (slot.connection) return *slot.connection;
  if (!path_) {
    throw IllegalStateException(
        std::optional<std::string>(noApplicationSupportDirectoryMessage("the profile database")));
  }
  // Before this driver's first connection the file is made ready, serialised with every other
  // driver of this process so that none of their connections takes locks on a file just created
  // here before its descriptor is closed.
  static std::mutex fileSetUp;
  std::unique_lock setUpLock(fileSetUp, std::defer_lock);
  if (!firstConnectionDone_.load()) {
    setUpLock.lock();
    makeOwnerOnlyFile(*path_);
  }
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path_->c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (setUpLock.owns_lock()) setUpLock.unlock();
  if (rc != SQLITE_OK) {
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    // SQLite's own text names no file; the host needs the path and what it must be.
    if ((code & 0xff) == SQLITE_CANTOPEN) {
      message += " " + *path_ + ": its folder must exist or be creatable, and be writable by this user";
    }
    throw SqliteException(code, message);
  }
  auto connection = std::make_unique<SqliteConnection>(db);
  sqlite3_busy_timeout(db, 5000);
  connection->exec("PRAGMA foreign_keys=0");
  connection->exec("PRAGMA recursive_triggers=0");
  if (readOnly) connection->exec("PRAGMA query_only = 1");
  if (!firstConnectionDone_.load()) setUpFirstConnection(*connection);
  slot.connection = std::move(connection);
  return *slot.connection;
}

void SqliteDriver::setUpFirstConnection(SqliteConnection& c) {
  std::string mode = c.scalarText("PRAGMA journal_mode");
  std::transform(mode.begin(), mode.end(), mode.begin(), [](unsigned char ch) { return std::tolower(ch); });
  if (mode != "wal") c.scalarText("PRAGMA journal_mode=WAL");

  c.exec("BEGIN");
  tlSetupDriver = this;
  tlSetupConnection = &c;
  try {
    const std::int64_t current = std::stoll(c.scalarText("PRAGMA user_version"));
    const std::int64_t wanted = schema_.version();
    if (current == 0) {
      schema_.create(*this);
    } else if (current < wanted) {
      schema_.migrate(*this, current, wanted);
    } else if (current > wanted) {
      throw IllegalStateException(std::optional<std::string>("Database version " + std::to_string(current) +
                                                             " newer than config version " +
                                                             std::to_string(wanted)));
    }
    if (current != wanted) c.exec(("PRAGMA user_version = " + std::to_string(wanted)).c_str());
    c.exec("COMMIT");
  } catch (...) {
    tlSetupDriver = nullptr;
    tlSetupConnection = nullptr;
    if (!sqlite3_get_autocommit(c.db())) sqlite3_exec(c.db(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  tlSetupDriver = nullptr;
  tlSetupConnection = nullptr;
  firstConnectionDone_.store(true);
}

template <class F>
auto SqliteDriver::withConnection(bool write, F&& use) {
  if (tlSetupDriver == this) return use(*tlSetupConnection);
  if (currentTransaction() != nullptr) return use(*writer_.connection);  // this thread holds the writer
  if (!write && !firstConnectionDone_.load()) {
    // The first connection sets the file up, which a read-only connection cannot do.
    SlotHold hold(&writer_);
    std::lock_guard lock(writer_.mutex);
    open(writer_, false);
  }
  Slot& slot = write ? writer_ : reader_;
  SlotHold hold(&slot);
  std::lock_guard lock(slot.mutex);
  return use(open(slot, !write));
}

std::int64_t SqliteDriver::execute(std::optional<std::int32_t> identifier, const std::string& sql, int,
                                   const SqlBinder& binders) {
  return withConnection(true, [&](SqliteConnection& c) -> std::int64_t {
    SqliteConnection::Held held(c, c.statement(identifier, sql), identifier.has_value());
    if (binders) {
      Statement statement(c, held.stmt);
      binders(statement);
    }
    int rc;
    while ((rc = sqlite3_step(held.stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) c.fail();
    return sqlite3_changes64(c.db());
  });
}

void SqliteDriver::executeQuery(std::optional<std::int32_t> identifier, const std::string& sql,
                                const std::function<void(SqlCursor&)>& block, int, const SqlBinder& binders) {
  withConnection(false, [&](SqliteConnection& c) {
    SqliteConnection::Held held(c, c.statement(identifier, sql), identifier.has_value());
    if (binders) {
      Statement statement(c, held.stmt);
      binders(statement);
    }
    Cursor cursor(c, held.stmt);
    block(cursor);
  });
}

std::unique_ptr<Transaction> SqliteDriver::newTransaction() {
  if (Transaction* enclosing = currentTransaction()) {
    auto nested = std::make_unique<SqliteTransaction>(*this, enclosing);
    setThreadTransaction(nested.get());
    return nested;
  }
  writer_.mutex.lock();  // held until the outermost level ends
  try {
    // Every transaction runs on the writer connection, so it takes the file's write lock at once:
    // a transaction that reads and then writes never meets another process's write half-way,
    // which SQLite would answer with a busy error instead of waiting.
    open(writer_, false).execKept("BEGIN IMMEDIATE");
  } catch (...) {
    writer_.mutex.unlock();
    throw;
  }
  auto outer = std::make_unique<SqliteTransaction>(*this, nullptr);
  setThreadTransaction(outer.get());
  return outer;
}

void SqliteDriver::addListener(const std::vector<std::string>& queryKeys, std::shared_ptr<QueryListener> listener) {
  if (!listener) return;
  std::lock_guard lock(listenersMutex_);
  for (const auto& key : queryKeys) {
    auto& list = listeners_[key];
    if (std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
  }
}

void SqliteDriver::removeListener(const std::vector<std::string>& queryKeys,
                                  const std::shared_ptr<QueryListener>& listener) {
  std::lock_guard lock(listenersMutex_);
  for (const auto& key : queryKeys) {
    auto it = listeners_.find(key);
    if (it == listeners_.end()) continue;
    std::erase(it->second, listener);
    if (it->second.empty()) listeners_.erase(it);
  }
}

void SqliteDriver::notifyListeners(const std::vector<std::string>& queryKeys) {
  std::vector<std::shared_ptr<QueryListener>> toTell;
  {
    std::lock_guard lock(listenersMutex_);
    for (const auto& key : queryKeys) {
      auto it = listeners_.find(key);
      if (it == listeners_.end()) continue;
      for (const auto& l : it->second) {
        if (std::find(toTell.begin(), toTell.end(), l) == toTell.end()) toTell.push_back(l);
      }
    }
  }
  // Called after the lock is released, so a listener may add or remove listeners.
  for (const auto& l : toTell) l->queryResultsChanged();
}

std::size_t SqliteDriver::cachedStatementCount(bool writer) {
  Slot& slot = writer ? writer_ : reader_;
  std::lock_guard lock(slot.mutex);
  return slot.connection ? slot.connection->cachedCount() : 0;
}

}  // namespace corvanta

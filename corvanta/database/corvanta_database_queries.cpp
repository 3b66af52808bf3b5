/*
 * Defines the profile cache's statement identifiers, SQL texts and writes. Each write looks up its
 * statement's cached identifier, runs its SQL through the driver with a binder that fills the
 * positional parameters, and then tells the Profile table's listeners through notifyQueries.
 * Identifiers and texts are function-local statics, built on the first call and shared from then
 * on. keepOnlyProfile chains deleteOtherProfiles and the upsert, so one call leaves only the given
 * e-mail's row and notifies only for the statements that touched a row.
 */
#include "corvanta/database/corvanta_database_queries.h"

#include "corvanta/core/no_destroy.h"
#include "corvanta/core/text/text.h"

namespace corvanta {
namespace {
constexpr const char* kPackage = "com.ostrelvane.corvanta.sdk.database";
}

// Joins the package, the .sq file name and the label with colons and hashes the result, so an
// identifier depends only on the label and is the same on every run.
std::int32_t CorvantaDatabaseQueries::identifierOf(const std::string& label) {
  return text::hash(std::string(kPackage) + ":" + kFileName + ":" + label);
}

// Defines labelId() for each statement: the identifier is computed on the first call and kept in a
// function-local static, whose initialization C++ makes thread-safe.
#define CORVANTA_STATEMENT_ID(label)                                  \
  std::int32_t CorvantaDatabaseQueries::label##Id() {                 \
    static const std::int32_t id = identifierOf(#label);              \
    return id;                                                        \
  }
CORVANTA_STATEMENT_ID(getProfileSingle)
CORVANTA_STATEMENT_ID(getProfile)
CORVANTA_STATEMENT_ID(insertProfile)
CORVANTA_STATEMENT_ID(updateProfile)
CORVANTA_STATEMENT_ID(deleteProfile)
CORVANTA_STATEMENT_ID(selectLastInsertedRowId)
CORVANTA_STATEMENT_ID(deleteOtherProfiles)
CORVANTA_STATEMENT_ID(upsertProfile)
#undef CORVANTA_STATEMENT_ID

// The statements' texts are never destroyed: a pool thread may still be reading the cache while
// the process exits.
const std::string& CorvantaDatabaseQueries::getProfileSingleSql() {
  static const NoDestroy<std::string> sql("SELECT * FROM Profile LIMIT 1");
  return *sql;
}

const std::string& CorvantaDatabaseQueries::getProfileSql() {
  static const NoDestroy<std::string> sql("SELECT * FROM Profile WHERE (email LIKE ('%' || ?)) LIMIT 1");
  return *sql;
}

const std::string& CorvantaDatabaseQueries::insertProfileSql() {
  static const NoDestroy<std::string> sql(
      "INSERT INTO Profile(\n"
      "    email,\n"
      "    name,\n"
      "    notificationsEnabled,\n"
      "    profilePicture,\n"
      "    pushId,\n"
      "    type\n"
      ") VALUES (?, ?, ?, ?, ?, ?)");
  return *sql;
}

// The first six parameters follow the SET order; the key of the row to change comes last, at
// position 6.
const std::string& CorvantaDatabaseQueries::updateProfileSql() {
  static const NoDestroy<std::string> sql(
      "UPDATE Profile\n"
      "SET email = ?, name = ?, notificationsEnabled = ?,\n"
      "profilePicture = ?, pushId = ?, type = ?\n"
      "WHERE email = ?");
  return *sql;
}

const std::string& CorvantaDatabaseQueries::deleteProfileSql() {
  static const NoDestroy<std::string> sql("DELETE FROM Profile WHERE email = ?");
  return *sql;
}

const std::string& CorvantaDatabaseQueries::selectLastInsertedRowIdSql() {
  static const NoDestroy<std::string> sql("SELECT last_insert_rowid()");
  return *sql;
}

const std::string& CorvantaDatabaseQueries::deleteOtherProfilesSql() {
  // `<>` is never true against a NULL e-mail, so only rows with a non-null e-mail other than the
  // given one are removed.
  static const NoDestroy<std::string> sql("DELETE FROM Profile WHERE email <> ?");
  return *sql;
}

// A row that already holds every value is left alone, so an unchanged profile writes nothing.
const std::string& CorvantaDatabaseQueries::upsertProfileSql() {
  // Built by appending to the insert text, so it binds the same six parameters in the same order.
  // excluded.* are the values the insert tried to write, and IS NOT treats two NULLs as equal, so
  // a NULL picture against a NULL picture counts as unchanged.
  static const NoDestroy<std::string> sql(
      insertProfileSql() +
      "\nON CONFLICT(email) DO UPDATE SET\n"
      "    name = excluded.name,\n"
      "    notificationsEnabled = excluded.notificationsEnabled,\n"
      "    profilePicture = excluded.profilePicture,\n"
      "    pushId = excluded.pushId,\n"
      "    type = excluded.type\n"
      "WHERE name IS NOT excluded.name\n"
      "    OR notificationsEnabled IS NOT excluded.notificationsEnabled\n"
      "    OR profilePicture IS NOT excluded.profilePicture\n"
      "    OR pushId IS NOT excluded.pushId\n"
      "    OR type IS NOT excluded.type");
  return *sql;
}

const std::vector<std::string>& CorvantaDatabaseQueries::tableKeys() {
  static const NoDestroy<std::vector<std::string>> tables(std::vector<std::string>{kTableKey});
  return *tables;
}

void CorvantaDatabaseQueries::bindProfileColumns(SqlPreparedStatement& s, const std::string& email,
                                                 const std::optional<std::string>& name, bool notificationsEnabled,
                                                 const std::optional<std::string>& profilePicture,
                                                 const std::optional<std::string>& pushId, LocalType type) const {
  // Positions are zero-based and follow the insert's column list; update reuses them and adds its
  // WHERE key at 6.
  s.bindString(0, email);
  s.bindString(1, name);
  s.bindBoolean(2, notificationsEnabled);
  s.bindString(3, profilePicture);
  s.bindString(4, pushId);
  // LocalType is written as the string the adapter encodes, and rowMapper decodes it back from
  // column 5.
  s.bindString(5, profileAdapter_.typeAdapter()->encode(type));
}

void CorvantaDatabaseQueries::insertProfile(const std::string& email, const std::optional<std::string>& name,
                                            bool notificationsEnabled,
                                            const std::optional<std::string>& profilePicture,
                                            const std::optional<std::string>& pushId, LocalType type) {
  const std::int32_t id = insertProfileId();
  // 6 is the parameter count handed to the driver, one for each placeholder in the insert text.
  driver()->execute(id, insertProfileSql(), 6, [&](SqlPreparedStatement& s) {
    bindProfileColumns(s, email, name, notificationsEnabled, profilePicture, pushId, type);
  });
  // Reached only when execute returned without throwing; unlike keepOnlyProfile, this notifies
  // whatever the row count was.
  notifyQueries(id, tableKeys);
}

void CorvantaDatabaseQueries::updateProfile(const std::string& email, const std::optional<std::string>& name,
                                            bool notificationsEnabled,
                                            const std::optional<std::string>& profilePicture,
                                            const std::optional<std::string>& pushId, LocalType type,
                                            const std::string& email_) {
  const std::int32_t id = updateProfileId();
  driver()->execute(id, updateProfileSql(), 7, [&](SqlPreparedStatement& s) {
    bindProfileColumns(s, email, name, notificationsEnabled, profilePicture, pushId, type);
    // The old key goes last, matching the WHERE placeholder at the end of the text. When email
    // equals email_, the row keeps its key.
    s.bindString(6, email_);
  });
  notifyQueries(id, tableKeys);
}

void CorvantaDatabaseQueries::deleteProfile(const std::string& email) {
  const std::int32_t id = deleteProfileId();
  driver()->execute(id, deleteProfileSql(), 1, [&](SqlPreparedStatement& s) { s.bindString(0, email); });
  notifyQueries(id, tableKeys);
}

std::int64_t CorvantaDatabaseQueries::deleteOtherProfiles(const std::string& email) {
  const std::int32_t id = deleteOtherProfilesId();
  // The driver answers the number of rows changed: 0 when the given e-mail's row is the only one
  // or the table is empty.
  const std::int64_t removed =
      driver()->execute(id, deleteOtherProfilesSql(), 1, [&](SqlPreparedStatement& s) { s.bindString(0, email); });
  if (removed > 0) notifyQueries(id, tableKeys);
  return removed;
}

bool CorvantaDatabaseQueries::keepOnlyProfile(const std::string& email, const std::optional<std::string>& name,
                                              bool notificationsEnabled,
                                              const std::optional<std::string>& profilePicture,
                                              const std::optional<std::string>& pushId, LocalType type) {
  // Deleting first leaves at most the row of `email`, so the upsert's ON CONFLICT can only hit
  // that row. Example: with rows a and b and a call for b, a is removed (removed is 1), b is
  // rewritten only if a column differs, and the answer is true.
  const std::int64_t removed = deleteOtherProfiles(email);
  const std::int32_t id = upsertProfileId();
  const std::int64_t written = driver()->execute(id, upsertProfileSql(), 6, [&](SqlPreparedStatement& s) {
    bindProfileColumns(s, email, name, notificationsEnabled, profilePicture, pushId, type);
  });
  // written is 0 when the conflicting row already held every value, because the DO UPDATE's WHERE
  // made it a no-op; in that case only the delete may have notified.
  if (written > 0) notifyQueries(id, tableKeys);
  return removed > 0 || written > 0;
}

std::shared_ptr<ExecutableQuery<std::int64_t>> CorvantaDatabaseQueries::selectLastInsertedRowId() const {
  return std::make_shared<SimpleExecutableQuery<std::int64_t>>(
      selectLastInsertedRowIdId(), driver(), kFileName, "selectLastInsertedRowId",
      selectLastInsertedRowIdSql(), [](SqlCursor& cursor) -> std::int64_t {
        auto v = cursor.getLong(0);
        // A NULL in column 0 raises NullValueException instead of being read as 0.
        if (!v) throw NullValueException();
        return *v;
      });
}

}  // namespace corvanta

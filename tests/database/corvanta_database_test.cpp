/*
 * Tests the database layer on a real SQLite file under a temporary home. It covers lazy creation
 * of the file with owner-only permissions, version checks and migration, the generated queries and
 * row mapping, statement caching, the split between reader and writer connections, listener
 * notification and transaction behaviour. It also checks the Profile record and the type column
 * adapter. The fixture builds the driver, database and queries in member order, but no file exists
 * until the first statement runs. Independent checks go through rawExec or the sqlite3 shell, both
 * separate connections, so they see only committed data.
 */
#include "corvanta/database/corvanta_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "corvanta/core/error/throwable.h"
#include "corvanta/data/core/database/sql_errors.h"
#include "corvanta/core/model/value.h"
#include "corvanta/database/database_driver_factory.h"
#include "corvanta/database/shared/corvanta_database_impl.h"
#include "data/core/database/temp_home.h"

namespace corvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Counts how often the table's listeners are told.
class CountingListener : public QueryListener {
 public:
  void queryResultsChanged() override { ++calls; }
  std::atomic<int> calls{0};
};

// Runs SQL on the file through a connection of its own, the way another program would.
void rawExec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // The error text is copied before sqlite3_free releases it, so it can still be shown by the
  // final assertion.
  const std::string message = error ? error : "";
  sqlite3_free(error);
  // The connection is closed before the result is asserted, because a failing ASSERT returns from
  // the function at once.
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

class CorvantaDatabaseTest : public ::testing::Test {
 protected:
  // Each call makes a new driver on the same home, which lets a test simulate a second start of
  // the program.
  std::shared_ptr<SqliteDriver> newDriver() { return DatabaseDriverFactory::createDriver(home.environment()); }
  static std::shared_ptr<CorvantaDatabase> open(std::shared_ptr<SqliteDriver> d) {
    return CorvantaDatabase::invoke(std::move(d), Profile::Adapter(std::make_shared<TypeColumnAdapter>()));
  }
  std::string dbPath() const { return home / ".local/share/databases/corvanta.db"; }

  // Rows from this helper always have notifications on, push id "push", no picture and a name
  // derived from the email.
  void insert(const std::string& email, LocalType type = LocalType::REGULAR) {
    queries->insertProfile(email, "Name of " + email, true, std::nullopt, "push", type);
  }

  testing::TempHome home;
  std::shared_ptr<SqliteDriver> driver = newDriver();
  std::shared_ptr<CorvantaDatabase> database = open(driver);
  std::shared_ptr<CorvantaDatabaseQueries> queries = database->corvantaDatabaseQueries();
};

// Building the fixture alone creates both directories with mode 0700 but no database file.
TEST_F(CorvantaDatabaseTest, BuildingMakesOwnerOnlyDirectoryButOpensNothing) {
  const auto dir = home / ".local/share/databases";
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  EXPECT_EQ(testing::modeOf(dir), 0700u);
  EXPECT_EQ(testing::modeOf(home / ".local"), 0700u);
  EXPECT_FALSE(std::filesystem::exists(dbPath()));
}

TEST_F(CorvantaDatabaseTest, FirstStatementCreatesTableAtVersionOneInWalMode) {
  // Reading an empty table is the first statement, and it creates the file.
  EXPECT_EQ(queries->getProfileSingle()->executeAsOneOrNull(), std::nullopt);
  ASSERT_TRUE(std::filesystem::exists(dbPath()));
  insert("a@example.com");
  // The profile lives in the file and in its WAL: every one of them is owner-only.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    EXPECT_EQ(testing::modeOf(dbPath() + suffix), 0600u) << suffix;
  }

  // The path is single-quoted, so SQL that itself holds single quotes is wrapped in double quotes
  // instead, as in the schema check.
  const std::string shell = "sqlite3 '" + dbPath() + "' ";
  EXPECT_EQ(testing::shellOutput(shell + "'PRAGMA user_version'"), "1\n");
  EXPECT_EQ(testing::shellOutput(shell + "'PRAGMA journal_mode'"), "wal\n");
  EXPECT_EQ(testing::shellOutput(shell + "\"SELECT sql FROM sqlite_master WHERE name = 'Profile'\""),
            std::string(CorvantaDatabaseSchema::createTableSql()) + "\n");
}

// The file already exists with 0644 and a foreign table. The first write narrows it to 0600 and
// keeps that table.
TEST_F(CorvantaDatabaseTest, ExistingFileWiderThanOwnerOnlyIsTightened) {
  std::filesystem::create_directories(home / ".local/share/databases");
  rawExec(dbPath(), "CREATE TABLE Kept (x)");
  ASSERT_EQ(::chmod(dbPath().c_str(), 0644), 0);
  insert("a@example.com");
  for (const char* suffix : {"", "-wal", "-shm"}) {
    EXPECT_EQ(testing::modeOf(dbPath() + suffix), 0600u) << suffix;
  }
  // The cross join only runs if both tables exist; it counts 0 because Kept is empty.
  EXPECT_EQ(testing::shellOutput("sqlite3 '" + dbPath() + "' 'SELECT count(*) FROM Kept, Profile'"), "0\n");
}

TEST_F(CorvantaDatabaseTest, SecondStartFindsVersionOneAndKeepsRows) {
  insert("a@example.com");
  // Another start on the same file: creating the table again would fail, so reading succeeds
  // only when nothing is created.
  auto again = open(newDriver())->corvantaDatabaseQueries();
  // Exactly the one row written through the first driver is visible.
  ASSERT_EQ(again->getProfileSingle()->executeAsList().size(), 1u);
  again->insertProfile("b@example.com", std::nullopt, false, std::nullopt, std::nullopt, LocalType::PREMIUM);
  // ORDER BY makes the output independent of insertion order; the type column holds the enum name
  // as text.
  EXPECT_EQ(testing::shellOutput("sqlite3 '" + dbPath() + "' 'SELECT email, type FROM Profile ORDER BY email'"),
            "a@example.com|REGULAR\nb@example.com|PREMIUM\n");
}

// A stored version above the code's version 1 is refused. The loop checks that the refusal repeats
// on every statement rather than only the first.
TEST_F(CorvantaDatabaseTest, NewerFileVersionFailsEveryStatement) {
  std::filesystem::create_directories(home / ".local/share/databases");
  rawExec(dbPath(), "PRAGMA user_version = 3");
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      queries->getProfileSingle()->executeAsOneOrNull();
      FAIL() << "expected the version check to fail";
    } catch (const IllegalStateException& e) {
      EXPECT_EQ(e.message(), "Database version 3 newer than config version 1");
    }
  }
  // Writes are refused just as reads are.
  EXPECT_THROW(insert("a@example.com"), IllegalStateException);
}

TEST_F(CorvantaDatabaseTest, OlderFileVersionMigratesToOne) {
  std::filesystem::create_directories(home / ".local/share/databases");
  // The file already holds the table, with a negative user_version. Afterwards the version reads
  // 1.
  rawExec(dbPath(), std::string(CorvantaDatabaseSchema::createTableSql()) + "; PRAGMA user_version = -2");
  insert("a@example.com");
  EXPECT_EQ(testing::shellOutput("sqlite3 '" + dbPath() + "' 'PRAGMA user_version'"), "1\n");
}

TEST_F(CorvantaDatabaseTest, UnopenableFileFailsWithSqliteError) {
  // A plain file sits where the directory should be, so opening fails. This is reported as
  // SqliteException rather than IllegalStateException.
  std::filesystem::remove_all(home / ".local/share/databases");
  testing::writeBytes(home / ".local/share/databases", "a file where the directory should be");
  EXPECT_THROW(queries->getProfileSingle()->executeAsOneOrNull(), SqliteException);
}

TEST(DatabaseDriverFactoryTest, WithoutAnyHomeEveryStatementFails) {
  // An environment lookup that answers nothing for every name leaves the driver with no path.
  // Every read and write then throws IllegalStateException.
  auto driver = DatabaseDriverFactory::createDriver([](const char*) { return std::optional<std::string>(); });
  EXPECT_FALSE(driver->path().has_value());
  auto queries = CorvantaDatabase::invoke(driver, Profile::Adapter(std::make_shared<TypeColumnAdapter>()))
                     ->corvantaDatabaseQueries();
  EXPECT_THROW(queries->getProfileSingle()->executeAsOneOrNull(), IllegalStateException);
  EXPECT_THROW(queries->deleteProfile("a@x"), IllegalStateException);
}

TEST_F(CorvantaDatabaseTest, InsertedRowReadsBackField) {
  // quote(name) prints NULL only for a real SQL NULL, and false is stored as 0.
  queries->insertProfile("me@example.com", std::nullopt, false, "pic.png", std::nullopt, LocalType::PREMIUM);
  EXPECT_EQ(queries->getProfileSingle()->executeAsOne(),
            Profile("me@example.com", std::nullopt, false, "pic.png", std::nullopt, LocalType::PREMIUM));
  EXPECT_EQ(testing::shellOutput("sqlite3 '" + dbPath() +
                                 "' 'SELECT quote(name), notificationsEnabled, profilePicture FROM Profile'"),
            "NULL|0|pic.png\n");
}

struct LikeCase {
  const char* value;
  bool found;
};

// Taken together, the cases show the value works as a LIKE pattern anchored at the end of the
// email. Case is ignored, '%' and '_' act as wildcards, and an empty value matches any email.
// "someone@example" fails because the match must reach the end.
class GetProfileLikeTest : public CorvantaDatabaseTest, public ::testing::WithParamInterface<LikeCase> {};

TEST_P(GetProfileLikeTest, MatchesRowsWhoseEmailEndsWithValue) {
  insert("someone@example.com");
  const auto row = queries->getProfile(GetParam().value)->executeAsOneOrNull();
  EXPECT_EQ(row.has_value(), GetParam().found);
  if (row) {
    EXPECT_EQ(row->email(), "someone@example.com");
  }
}

INSTANTIATE_TEST_SUITE_P(Values, GetProfileLikeTest,
                         ::testing::Values(LikeCase{"someone@example.com", true}, LikeCase{"example.com", true},
                                           LikeCase{"SOMEONE@EXAMPLE.COM", true}, LikeCase{"%", true},
                                           LikeCase{"_xample.com", true}, LikeCase{"", true},
                                           LikeCase{"someone@example", false},
                                           LikeCase{"other@example.com", false}));

// With no row, executeAsOneOrNull answers nullopt. executeAsOne throws NullValueException naming
// the query's label.
TEST_F(CorvantaDatabaseTest, GetProfileOnEmptyTableFindsNothingAndExecuteAsOneFails) {
  EXPECT_EQ(queries->getProfile("%")->executeAsOneOrNull(), std::nullopt);
  try {
    queries->getProfile("x")->executeAsOne();
    FAIL();
  } catch (const NullValueException& e) {
    EXPECT_EQ(e.message(), "ResultSet returned null for CorvantaDatabase.sq:getProfile");
  }
}

TEST_F(CorvantaDatabaseTest, DuplicateInsertFailsAndKeepsFirstRow) {
  queries->insertProfile("a@example.com", "First", true, std::nullopt, std::nullopt, LocalType::REGULAR);
  try {
    queries->insertProfile("a@example.com", "Second", false, std::nullopt, std::nullopt, LocalType::PREMIUM);
    FAIL() << "expected a constraint failure";
  } catch (const SqliteException& e) {
    // The exception keeps SQLite's primary result code, and its text names the failing column.
    EXPECT_EQ(e.resultCode(), SQLITE_CONSTRAINT);
    EXPECT_THAT(e.toString(), HasSubstr("UNIQUE constraint failed: Profile.email"));
  }
  EXPECT_THAT(queries->getProfileSingle()->executeAsList(),
              ElementsAre(Profile("a@example.com", "First", true, std::nullopt, std::nullopt, LocalType::REGULAR)));
}

// In updateProfile the first argument is the new email and the last is the key of the row to
// change, so the key can be moved.
TEST_F(CorvantaDatabaseTest, UpdateAndDelete) {
  insert("a@example.com");
  insert("b@example.com");

  // No row with that key: succeeds and changes nothing.
  queries->updateProfile("z@example.com", "Z", false, std::nullopt, std::nullopt, LocalType::PREMIUM, "none@x");
  queries->deleteProfile("none@x");
  EXPECT_EQ(queries->getProfile("z@example.com")->executeAsOneOrNull(), std::nullopt);

  // A new key moves the row.
  queries->updateProfile("c@example.com", "C", false, "p", "q", LocalType::PREMIUM, "a@example.com");
  EXPECT_EQ(queries->getProfile("a@example.com")->executeAsOneOrNull(), std::nullopt);
  EXPECT_EQ(queries->getProfile("c@example.com")->executeAsOne(),
            Profile("c@example.com", "C", false, "p", "q", LocalType::PREMIUM));

  // Taking another row's key fails and changes nothing.
  EXPECT_THROW(queries->updateProfile("b@example.com", "B", true, std::nullopt, std::nullopt, LocalType::REGULAR,
                                      "c@example.com"),
               SqliteException);
  EXPECT_EQ(queries->getProfile("c@example.com")->executeAsOne().name(), "C");

  queries->deleteProfile("b@example.com");
  queries->deleteProfile("c@example.com");
  EXPECT_TRUE(queries->getProfileSingle()->executeAsList().empty());
}

struct StoredRowCase {
  const char* name;
  const char* values;  // the row as SQL values, in table order
  const char* error;   // expected message, or null for a successful mapping
};

class RowMappingTest : public CorvantaDatabaseTest, public ::testing::WithParamInterface<StoredRowCase> {};

TEST_P(RowMappingTest, MapsOrRefusesStoredRow) {
  // Later reads go through the same connection, so the row written by rawExec must be committed
  // first.
  queries->getProfileSingle()->executeAsOneOrNull();  // creates the file and the table
  rawExec(dbPath(), std::string("INSERT INTO Profile VALUES (") + GetParam().values + ")");
  // A null expected error means the stored row must map without throwing.
  if (GetParam().error == nullptr) {
    EXPECT_NO_THROW(queries->getProfileSingle()->executeAsOne());
    return;
  }
  try {
    queries->getProfileSingle()->executeAsOne();
    FAIL() << "expected the mapping to fail";
  } catch (const Throwable& e) {
    EXPECT_EQ(e.toString(), GetParam().error);
  }
}

// The case name becomes the test name. The lowercase type is refused because decoding needs the
// exact enum name.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowMappingTest,
    ::testing::Values(
        StoredRowCase{"Valid", "'a@x', NULL, 1, NULL, NULL, 'PREMIUM'", nullptr},
        StoredRowCase{"LowerCaseType", "'a@x', NULL, 1, NULL, NULL, 'regular'",
                      "com.ostrelvane.corvanta.sdk.core.IllegalArgumentException: Invalid enum value name: regular"},
        // A TEXT primary key admits NULL in SQLite.
        StoredRowCase{"NullEmail", "NULL, NULL, 1, NULL, NULL, 'REGULAR'",
                      "com.ostrelvane.corvanta.sdk.data.core.database.NullValueException"}),
    [](const auto& param) { return std::string(param.param.name); });

// Only a stored 1 maps to true; 2 and -1 both map to false.
TEST_F(CorvantaDatabaseTest, NotificationsFlagIsTrueOnlyForOne) {
  queries->getProfileSingle()->executeAsOneOrNull();
  rawExec(dbPath(),
          "INSERT INTO Profile VALUES ('two', NULL, 2, NULL, NULL, 'REGULAR');"
          "INSERT INTO Profile VALUES ('minus', NULL, -1, NULL, NULL, 'REGULAR');"
          "INSERT INTO Profile VALUES ('one', NULL, 1, NULL, NULL, 'REGULAR');");
  EXPECT_FALSE(queries->getProfile("two")->executeAsOne().notificationsEnabled());
  EXPECT_FALSE(queries->getProfile("minus")->executeAsOne().notificationsEnabled());
  EXPECT_TRUE(queries->getProfile("one")->executeAsOne().notificationsEnabled());
}

// This mapper overload receives the six columns as typed values in table order. A null push id
// reaches it as nullopt and prints as "-".
TEST_F(CorvantaDatabaseTest, CustomMapperReceivesColumnsInTableOrder) {
  queries->insertProfile("a@x", "Ann", true, "pic", std::nullopt, LocalType::PREMIUM);
  auto text = queries
                  ->getProfile<std::string>("a@x",
                                            [](std::string email, std::optional<std::string> name, bool on,
                                               std::optional<std::string> picture, std::optional<std::string> push,
                                               LocalType type) {
                                              return email + "|" + name.value_or("-") + "|" + (on ? "1" : "0") +
                                                     "|" + picture.value_or("-") + "|" + push.value_or("-") + "|" +
                                                     std::string(type.name());
                                            })
                  ->executeAsOne();
  EXPECT_EQ(text, "a@x|Ann|1|pic|-|PREMIUM");
}

// The mapper runs a second query while the first still holds the connection. That inner query
// throws IllegalStateException instead of blocking, and the outer query fails with it.
TEST_F(CorvantaDatabaseTest, QueryInsideRowMapperFailsInsteadOfWaitingForever) {
  insert("a@example.com");
  auto nested = queries->getProfileSingle<int>([this](auto&&...) {
    queries->getProfile("x")->executeAsOneOrNull();
    return 1;
  });
  EXPECT_THROW(nested->executeAsOne(), IllegalStateException);
  // After the failure the connection is free again.
  EXPECT_EQ(queries->getProfileSingle()->executeAsOne().email(), "a@example.com");  // still usable
}

// toString answers the query's label, the same text used in NullValueException messages.
TEST_F(CorvantaDatabaseTest, QueryTextForms) {
  EXPECT_EQ(queries->getProfileSingle()->toString(), "CorvantaDatabase.sq:getProfileSingle");
  EXPECT_EQ(queries->getProfile("x")->toString(), "CorvantaDatabase.sq:getProfile");
  EXPECT_EQ(queries->selectLastInsertedRowId()->toString(), "CorvantaDatabase.sq:selectLastInsertedRowId");
}

TEST_F(CorvantaDatabaseTest, SelectLastInsertedRowId) {
  insert("a@example.com");
  // Outside a transaction the reader connection answers, which never inserts.
  EXPECT_EQ(queries->selectLastInsertedRowId()->executeAsOne(), 0);
  // Inside the transaction the writer connection that inserted b answers, and b is the second row,
  // so the id is 2.
  const auto rowId = database->transactionWithResult<std::int64_t>(false, [&](auto&) {
    insert("b@example.com");
    return queries->selectLastInsertedRowId()->executeAsOne();
  });
  EXPECT_EQ(rowId, 2);
}

// After three rounds, the reader holds two compiled statements (the two selects) and the writer
// holds one (the insert). Repeat runs therefore reuse them instead of compiling again.
TEST_F(CorvantaDatabaseTest, StatementsAreCompiledOncePerConnection) {
  for (int i = 0; i < 3; ++i) {
    queries->getProfileSingle()->executeAsOneOrNull();
    queries->getProfile("x")->executeAsOneOrNull();
    queries->insertProfile("u" + std::to_string(i), std::nullopt, true, std::nullopt, std::nullopt,
                           LocalType::REGULAR);
  }
  EXPECT_EQ(driver->cachedStatementCount(false), 2u);
  EXPECT_EQ(driver->cachedStatementCount(true), 1u);
}

// The six identifiers must be pairwise distinct, and getProfileId must equal text::hash of the
// query's qualified label.
TEST_F(CorvantaDatabaseTest, StatementIdentifiersAreDistinctAndFollowTheLabelHash) {
  const std::vector<std::int32_t> ids{
      CorvantaDatabaseQueries::getProfileSingleId(), CorvantaDatabaseQueries::getProfileId(),
      CorvantaDatabaseQueries::insertProfileId(),    CorvantaDatabaseQueries::updateProfileId(),
      CorvantaDatabaseQueries::deleteProfileId(),    CorvantaDatabaseQueries::selectLastInsertedRowIdId()};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    for (std::size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i], ids[j]);
  }
  EXPECT_EQ(CorvantaDatabaseQueries::getProfileId(),
            text::hash("com.ostrelvane.corvanta.sdk.database:CorvantaDatabase.sq:getProfile"));
}

TEST_F(CorvantaDatabaseTest, ReaderConnectionRefusesWrites) {
  queries->getProfileSingle()->executeAsOneOrNull();
  // executeQuery runs on the reader connection, which must throw on a DELETE.
  EXPECT_THROW(driver->executeQuery(std::nullopt, "DELETE FROM Profile", [](SqlCursor& c) { c.next(); }, 0),
               SqliteException);
}

// ---- listeners and transactions ---------------------------------------------------------------

TEST_F(CorvantaDatabaseTest, ListenerIsToldOncePerWriteWhateverRowChanged) {
  // A listener on a query for one email is still told about every write to the table. Another
  // row's insert, an update and a delete that matches nothing each count, making four.
  auto listener = std::make_shared<CountingListener>();
  auto query = queries->getProfile("a@example.com");
  query->addListener(listener);

  insert("a@example.com");
  insert("b@example.com");  // another row
  queries->updateProfile("b@example.com", "B", true, std::nullopt, std::nullopt, LocalType::REGULAR,
                         "b@example.com");
  queries->deleteProfile("nobody");  // matches nothing
  EXPECT_EQ(listener->calls, 4);

  // Once removed, the listener sees no further writes.
  query->removeListener(listener);
  insert("c@example.com");
  EXPECT_EQ(listener->calls, 4);
}

TEST_F(CorvantaDatabaseTest, TransactionTellsListenersOnceAfterCommit) {
  auto listener = std::make_shared<CountingListener>();
  queries->getProfileSingle()->addListener(listener);
  // Three writes inside one transaction produce no notification until commit, then exactly one.
  database->transaction(false, [&](TransactionWithoutReturn&) {
    insert("a@example.com");
    insert("b@example.com");
    queries->deleteProfile("a@example.com");
    EXPECT_EQ(listener->calls, 0);
  });
  EXPECT_EQ(listener->calls, 1);
  EXPECT_EQ(queries->getProfileSingle()->executeAsOne().email(), "b@example.com");
}

TEST_F(CorvantaDatabaseTest, RollbackKeepsTableAndTellsNobody) {
  auto listener = std::make_shared<CountingListener>();
  queries->getProfileSingle()->addListener(listener);
  bool rolledBack = false;
  // Throwing from the body rolls back, runs the afterRollback callback and rethrows the same
  // exception type.
  EXPECT_THROW(database->transaction(false,
                                     [&](TransactionWithoutReturn& t) {
                                       t.afterRollback([&] { rolledBack = true; });
                                       insert("a@example.com");
                                       throw IllegalArgumentException(std::optional<std::string>("stop"));
                                     }),
               IllegalArgumentException);
  // Calling rollback() ends the transaction without throwing. Neither rollback notifies, and both
  // inserts are discarded.
  database->transaction(false, [&](TransactionWithoutReturn& t) {
    insert("b@example.com");
    t.rollback();
  });
  EXPECT_TRUE(rolledBack);
  EXPECT_EQ(listener->calls, 0);
  EXPECT_TRUE(queries->getProfileSingle()->executeAsList().empty());
}

TEST_F(CorvantaDatabaseTest, NestedTransactionsJoinAndNoEnclosingIsRefused) {
  auto listener = std::make_shared<CountingListener>();
  queries->getProfileSingle()->addListener(listener);
  // A nested call with false joins the enclosing transaction. A call with true refuses to run
  // inside one, and the enclosing transaction carries on after the caught refusal.
  database->transaction(false, [&](TransactionWithoutReturn&) {
    insert("a@example.com");
    queries->transaction(false, [&](TransactionWithoutReturn&) { insert("b@example.com"); });
    try {
      database->transaction(true, [&](TransactionWithoutReturn&) { insert("never"); });
      FAIL() << "expected the nested call to be refused";
    } catch (const IllegalStateException& e) {
      EXPECT_EQ(e.message(), "Already in a transaction");
    }
    insert("c@example.com");  // the enclosing transaction goes on
  });
  // All three rows commit together with one notification, and "never" was not written.
  EXPECT_EQ(listener->calls, 1);
  EXPECT_EQ(queries->getProfile("never")->executeAsOneOrNull(), std::nullopt);
  EXPECT_EQ(testing::shellOutput("sqlite3 '" + dbPath() + "' 'SELECT count(*) FROM Profile'"), "3\n");
}

TEST_F(CorvantaDatabaseTest, FailedNestedTransactionRollsBackTheWhole) {
  database->transaction(false, [&](TransactionWithoutReturn&) {
    insert("a@example.com");
    // The exception from the joined inner body is caught here, yet the outer transaction still
    // commits nothing. A failed nested body rolls back the whole transaction.
    EXPECT_THROW(database->transaction(false,
                                       [&](TransactionWithoutReturn&) {
                                         insert("b@example.com");
                                         throw IllegalStateException();
                                       }),
                 IllegalStateException);
  });
  EXPECT_TRUE(queries->getProfileSingle()->executeAsList().empty());
}

TEST_F(CorvantaDatabaseTest, TransactionWithResultAnswersBodyOrRollbackValue) {
  // With no rollback, transactionWithResult answers the body's value.
  EXPECT_EQ(database->transactionWithResult<int>(false, [](auto&) { return 7; }), 7);
  EXPECT_EQ(database->transactionWithResult<int>(false,
                                                 [&](TransactionWithReturn<int>& t) -> int {
                                                   insert("a@example.com");
                                                   // rollback(-1) discards the insert and makes -1 the
                                                   // transaction's result.
                                                   t.rollback(-1);
                                                 }),
            -1);
  EXPECT_TRUE(queries->getProfileSingle()->executeAsList().empty());
}

// ---- the row record -----------------------------------------------------------------------------

TEST(ProfileTest, TextEqualityAndHash) {
  // Two Profiles with the same six values are equal and hash alike. toString prints null for
  // absent fields.
  const Profile a("a@x", std::nullopt, true, std::nullopt, std::nullopt, LocalType::REGULAR);
  const Profile b("a@x", std::nullopt, true, std::nullopt, std::nullopt, LocalType::REGULAR);
  EXPECT_EQ(a.toString(),
            "Profile(email=a@x, name=null, notificationsEnabled=true, profilePicture=null, pushId=null, "
            "type=REGULAR)");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hashCode(), b.hashCode());
  const std::int32_t expected =
      hashFields(std::string("a@x"), std::optional<std::string>(), true, std::optional<std::string>(),
                 std::optional<std::string>(), LocalType::REGULAR);
  // The hash must equal hashFields over the same six values, in field order.
  EXPECT_EQ(a.hashCode(), expected);

  // A name holding the text "null" differs from an absent name, even though both print the same.
  EXPECT_NE(a, a.copy("a@x", "null", true, std::nullopt, std::nullopt, LocalType::REGULAR));
  EXPECT_NE(a, a.copy("a@x", std::nullopt, false, std::nullopt, std::nullopt, LocalType::REGULAR));
  EXPECT_NE(a, a.copy("a@x", std::nullopt, true, std::nullopt, std::nullopt, LocalType::PREMIUM));
}

TEST(TypeColumnAdapterTest, EncodesNamesAndDecodesExactNames) {
  const TypeColumnAdapter adapter;
  EXPECT_EQ(adapter.encode(LocalType::PREMIUM), "PREMIUM");
  EXPECT_EQ(adapter.decode("REGULAR"), LocalType::REGULAR);
  // Decoding needs the exact uppercase name, so lowercase throws IllegalArgumentException.
  EXPECT_THROW(adapter.decode("premium"), IllegalArgumentException);
}

}  // namespace
}  // namespace corvanta

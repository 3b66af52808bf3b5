/* The local stores from C: the profile record and its adapters, the database through its
 * statements, query objects, listeners and transactions, and the preferences store with its
 * content stream and edits, on real files in a temporary home. */
#define _POSIX_C_SOURCE 200809L
#include <CVSDK/CVSDK.h>

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <pthread.h>
#include <unistd.h>

#include "c_check.h"
#include "outcome.h"

/* The temporary home made in main. The database directory and preference file paths checked below
   are built from it. */
static char home[256];

/* Tests never reset this count. They read it before a call and expect exactly one more after it. */
static atomic_int failureCalls;
static void countFailure(void *context, const char *member, CVSDKObject *error) {
  (void)context;
  (void)member;
  (void)error;
  atomic_fetch_add(&failureCalls, 1);
}

/* ---- function values --------------------------------------------------------------------------- */

static CVSDKObject *emailOfRow(void *context, CVSDKObject *const *arguments, size_t count) {
  (void)context;
  /* The mapper gets one argument per column, six for a profile row, with the decoded type last. It
     answers the first column, the e-mail, as a new reference. */
  CHECK(count == 6);
  CHECK(CVSDKBase_isEqual(arguments[5], CVSDKLocalType_premium()));
  return CVSDKBase_retain(arguments[0]);
}

/* Context of a transaction body: the statements it writes through, whether it rolls back, and how
   often it ran. */
typedef struct {
  CVSDKObject *queries;
  bool rollback;
  int bodies;
} TransactionBody;

/* Inserts two rows and, when asked, rolls back through the transaction object passed as its only
   argument, so both writes are undone. */
static CVSDKObject *insertTwo(void *context, CVSDKObject *const *arguments, size_t count) {
  TransactionBody *b = context;
  CHECK(count == 1);
  ++b->bodies;
  CVSDKCorvantaDatabaseQueries_insertProfileEmail_name_notificationsEnabled_profilePicture_pushId_type(
      b->queries, "tx1@example.com", NULL, true, NULL, NULL, CVSDKLocalType_regular());
  CVSDKCorvantaDatabaseQueries_insertProfileEmail_name_notificationsEnabled_profilePicture_pushId_type(
      b->queries, "tx2@example.com", NULL, true, NULL, NULL, CVSDKLocalType_regular());
  if (b->rollback) CVSDKTransaction_rollback(arguments[0]);
  return NULL;
}

/* Inserts one row, then reads the last inserted row identifier in the same transaction and answers
   it to the transaction's caller. The row stays, and callers delete it afterwards. */
static CVSDKObject *lastRowId(void *context, CVSDKObject *const *arguments, size_t count) {
  TransactionBody *b = context;
  (void)arguments;
  (void)count;
  CVSDKCorvantaDatabaseQueries_insertProfileEmail_name_notificationsEnabled_profilePicture_pushId_type(
      b->queries, "row@example.com", NULL, false, NULL, NULL, CVSDKLocalType_regular());
  CVSDKObject *query = CVSDKCorvantaDatabaseQueries_selectLastInsertedRowId(b->queries);
  CVSDKObject *id = CVSDKExecutableQuery_executeAsOne(query);
  CVSDKBase_release(query);
  return id;
}

/* Counts query-changed notifications. databaseStatements relies on it still being 0 when it
   starts, and hostSqlDriver sets it back to 0. */
static atomic_int listenerCalls;
static void tellListener(void *context) {
  (void)context;
  atomic_fetch_add(&listenerCalls, 1);
}

/* ---- the profile record ----------------------------------------------------------------------- */

static void profileRecord(void) {
  /* The description prints absent fields as null and the type by its name. */
  CVSDKObject *p = CVSDKProfile_initWithEmail_name_notificationsEnabled_profilePicture_pushId_type(
      "a@example.com", NULL, true, NULL, "push", CVSDKLocalType_premium());
  CHECK_TEXT(CVSDKBase_description(p),
             "Profile(email=a@example.com, name=null, notificationsEnabled=true, profilePicture=null, pushId=push, "
             "type=PREMIUM)");
  CHECK_TEXT(CVSDKProfile_email(p), "a@example.com");
  CHECK(CVSDKProfile_name(p) == NULL);
  CHECK(CVSDKProfile_notificationsEnabled(p));
  CHECK(CVSDKProfile_type(p) == CVSDKLocalType_premium());

  CVSDKObject *same = CVSDKProfile_doCopyEmail_name_notificationsEnabled_profilePicture_pushId_type(
      p, "a@example.com", NULL, true, NULL, "push", CVSDKLocalType_premium());
  /* Only the name differs from p. The text "null" is not the absent value, so this copy is not
     equal. */
  CVSDKObject *other = CVSDKProfile_doCopyEmail_name_notificationsEnabled_profilePicture_pushId_type(
      p, "a@example.com", "null", true, NULL, "push", CVSDKLocalType_premium());
  CHECK(CVSDKBase_isEqual(p, same));
  CHECK(CVSDKBase_hash(p) == CVSDKBase_hash(same));
  CHECK(!CVSDKBase_isEqual(p, other));

  CVSDKObject *ui = CVSDKProfile_toUserUiIsEmailVerified(p, true);
  CHECK(CVSDKBase_isKindOfClass(ui, CVSDKUserUi_class()));
  CVSDKObject *remote = CVSDKProfile_toUserRemote(p);
  CHECK(CVSDKBase_isKindOfClass(remote, CVSDKUserResponse_class()));

  const int before = atomic_load(&failureCalls);
  /* A missing required e-mail is refused: NULL comes back and exactly one failure is counted. */
  CHECK(CVSDKProfile_initWithEmail_name_notificationsEnabled_profilePicture_pushId_type(NULL, NULL, true, NULL, NULL,
                                                                                         CVSDKLocalType_regular()) ==
        NULL);
  CHECK(atomic_load(&failureCalls) == before + 1);

  CVSDKBase_release(ui);
  CVSDKBase_release(remote);
  CVSDKBase_release(other);
  CVSDKBase_release(same);
  CVSDKBase_release(p);
}

static void typeColumnAdapter(void) {
  /* The library's type adapter stores the account type by its upper-case name. */
  CVSDKObject *adapter = CVSDKTypeColumnAdapter_init();
  CHECK(CVSDKBase_conformsToProtocol(adapter, CVSDKColumnAdapter_protocol()));
  CVSDKObject *text = CVSDKString_initWithUTF8String("PREMIUM");
  CHECK(CVSDKTypeColumnAdapter_decodeDatabaseValue(adapter, text) == CVSDKLocalType_premium());
  CVSDKObject *encoded = CVSDKTypeColumnAdapter_encodeValue(adapter, CVSDKLocalType_regular());
  CHECK_TEXT(CVSDKString_UTF8String(encoded), "REGULAR");

  /* Decoding is case-sensitive, so the lower-case name is refused with one failure. */
  CVSDKObject *lower = CVSDKString_initWithUTF8String("regular");
  const int before = atomic_load(&failureCalls);
  CHECK(CVSDKTypeColumnAdapter_decodeDatabaseValue(adapter, lower) == NULL);
  CHECK(atomic_load(&failureCalls) == before + 1);

  /* The profile adapter keeps the very type adapter it was given. */
  CVSDKObject *profileAdapter = CVSDKProfileAdapter_initWithTypeAdapter(adapter);
  CHECK(CVSDKProfileAdapter_typeAdapter(profileAdapter) == adapter);

  CVSDKBase_release(profileAdapter);
  CVSDKBase_release(lower);
  CVSDKBase_release(encoded);
  CVSDKBase_release(text);
  CVSDKBase_release(adapter);
}

/* ---- the database ----------------------------------------------------------------------------- */

static void databaseStatements(void) {
  /* Opens the library's own database on its factory's driver with the library's adapters. The
     schema reports version 1. */
  CVSDKObject *factory = CVSDKDatabaseDriverFactory_init();
  CVSDKObject *driver = CVSDKDatabaseDriverFactory_createDriver(factory);
  CHECK(CVSDKBase_conformsToProtocol(driver, CVSDKSqlDriver_protocol()));
  CVSDKObject *typeAdapter = CVSDKTypeColumnAdapter_init();
  CVSDKObject *adapter = CVSDKProfileAdapter_initWithTypeAdapter(typeAdapter);
  CVSDKObject *companion = CVSDKCorvantaDatabaseCompanion_shared();
  CHECK(CVSDKSqlSchema_version(CVSDKCorvantaDatabaseCompanion_Schema(companion)) == 1);
  CVSDKObject *database = CVSDKCorvantaDatabaseCompanion_invokeDriver_ProfileAdapter(companion, driver, adapter);
  CHECK(CVSDKBase_conformsToProtocol(database, CVSDKCorvantaDatabase_protocol()));
  CVSDKObject *queries = CVSDKCorvantaDatabase_corvantaDatabaseQueries(database);

  char path[400];
  snprintf(path, sizeof path, "%s/.local/share/databases", home);
  struct stat st;
  /* The databases directory under HOME must exist and carry owner-only permissions 0700. */
  CHECK(stat(path, &st) == 0 && (st.st_mode & 0777) == 0700);

  CVSDKObject *listener = NULL;
  /* In order: the size, no context, no destroy, and the change callback. */
  CVSDKQueryListenerFunctions listenerFunctions = {sizeof(CVSDKQueryListenerFunctions), NULL, NULL, tellListener};
  listener = CVSDKQueryListener_initWithFunctions(&listenerFunctions);
  CVSDKObject *single = CVSDKCorvantaDatabaseQueries_getProfileSingle(queries);
  CVSDKQuery_addListenerListener(single, listener);

  /* The table starts empty, so the one-or-null read answers NULL. The insert that follows tells
     the listener once. */
  CHECK(CVSDKExecutableQuery_executeAsOneOrNull(single) == NULL);
  CVSDKCorvantaDatabaseQueries_insertProfileEmail_name_notificationsEnabled_profilePicture_pushId_type(
      queries, "ann@example.com", "Ann", true, NULL, NULL, CVSDKLocalType_premium());
  CHECK(atomic_load(&listenerCalls) == 1);

  CVSDKObject *row = CVSDKExecutableQuery_executeAsOne(single);
  CVSDKObject *expected = CVSDKProfile_initWithEmail_name_notificationsEnabled_profilePicture_pushId_type(
      "ann@example.com", "Ann", true, NULL, NULL, CVSDKLocalType_premium());
  CHECK(CVSDKBase_isEqual(row, expected));

  /* The duplicate is refused through the failure handler and changes nothing. */
  const int before = atomic_load(&failureCalls);
  /* Reusing the e-mail of the stored row is refused with one failure. It sends no notification:
     the count is still 1 when the transaction below begins. */
  CVSDKCorvantaDatabaseQueries_insertProfileEmail_name_notificationsEnabled_profilePicture_pushId_type(
      queries, "ann@example.com", "Other", false, NULL, NULL, CVSDKLocalType_regular());
  CHECK(atomic_load(&failureCalls) == before + 1);

  /* A look-up by the end of the e-mail, in upper case, through a host mapper. */
  CVSDKObject *mapper = CVSDKFunction_initWithBody_context_destroy(emailOfRow, NULL, NULL);
  CVSDKObject *bySuffix = CVSDKCorvantaDatabaseQueries_getProfileValue_mapper(queries, "EXAMPLE.COM", mapper);
  CVSDKObject *email = CVSDKExecutableQuery_executeAsOne(bySuffix);
  CHECK_TEXT(CVSDKString_UTF8String(email), "ann@example.com");
  /* The query's description names its source file and its label. */
  CHECK_TEXT(CVSDKBase_description(bySuffix), "CorvantaDatabase.sq:getProfile");

  /* Two writes in a transaction: one notification; a rolled-back one: none, and no rows. */
  TransactionBody body = {queries, false, 0};
  /* The committed transaction adds one notification for its two inserts (1 to 2). Each delete adds
     one (to 4). The rolled-back run adds none and leaves only the first row. */
  CVSDKObject *bodyFunction = CVSDKFunction_initWithBody_context_destroy(insertTwo, &body, NULL);
  CVSDKSqlTransactions_transactionNoEnclosing_body(database, false, bodyFunction);
  CHECK(atomic_load(&listenerCalls) == 2);
  CVSDKCorvantaDatabaseQueries_deleteProfileEmail(queries, "tx1@example.com");
  CVSDKCorvantaDatabaseQueries_deleteProfileEmail(queries, "tx2@example.com");
  CHECK(atomic_load(&listenerCalls) == 4);
  body.rollback = true;
  /* The statements object takes transactions as well. body.bodies reaching 2 shows that the
     rolled-back body did run. */
  CVSDKSqlTransactions_transactionNoEnclosing_body(queries, false, bodyFunction);
  CHECK(body.bodies == 2);
  CHECK(atomic_load(&listenerCalls) == 4);
  CVSDKObject *all = CVSDKExecutableQuery_executeAsList(single);
  CHECK(CVSDKList_count(all) == 1);

  /* The row identifier inside a transaction; 0 outside. */
  CVSDKObject *rowIdQuery = CVSDKCorvantaDatabaseQueries_selectLastInsertedRowId(queries);
  /* Outside a transaction the last inserted row identifier reads 0. */
  CVSDKObject *outside = CVSDKExecutableQuery_executeAsOne(rowIdQuery);
  CHECK(CVSDKNumber_longLongValue(outside) == 0);
  CVSDKObject *rowIdFunction = CVSDKFunction_initWithBody_context_destroy(lastRowId, &body, NULL);
  /* Inside a transaction, the identifier of the body's own insert comes back as a Long above 0.
     That insert notifies once, taking the count from 4 to 5. */
  CVSDKObject *inside =
      CVSDKSqlTransactions_transactionWithResultNoEnclosing_bodyWithReturn(database, false, rowIdFunction);
  CHECK(inside != NULL && CVSDKBase_isKindOfClass(inside, CVSDKLong_class()) && CVSDKNumber_longLongValue(inside) > 0);

  /* With the listener removed, the delete below reaches nobody, so the count stays at 5. */
  CVSDKQuery_removeListenerListener(single, listener);
  CVSDKCorvantaDatabaseQueries_deleteProfileEmail(queries, "row@example.com");
  CHECK(atomic_load(&listenerCalls) == 5);  /* the transaction's insert, not this delete */

  CVSDKBase_release(inside);
  CVSDKBase_release(rowIdFunction);
  CVSDKBase_release(outside);
  CVSDKBase_release(rowIdQuery);
  CVSDKBase_release(all);
  CVSDKBase_release(bodyFunction);
  CVSDKBase_release(email);
  CVSDKBase_release(bySuffix);
  CVSDKBase_release(mapper);
  CVSDKBase_release(expected);
  CVSDKBase_release(row);
  CVSDKBase_release(single);
  CVSDKBase_release(listener);
  CVSDKBase_release(database);
  CVSDKBase_release(adapter);
  CVSDKBase_release(typeAdapter);
  CVSDKBase_release(driver);
  CVSDKBase_release(factory);
}

/* A database of the host's own hands out the library's statements. */
/* A database of the host's own: the library reads its statements from the host and runs every
 * transaction through the host's, which here wraps the statements' own transaction. */
typedef struct {
  CVSDKObject *queries;
  int asked;
  int transactions;
  bool lastNoEnclosing;
  bool skipBody; /* a faulty host transaction that never runs the body */
  int destroyed;
} HostDatabase;
/* Answers a new reference to the shared statements and counts the ask. The test expects only one
   ask over the database's whole life. */
static CVSDKObject *hostQueries(void *context) {
  HostDatabase *d = context;
  ++d->asked;
  return CVSDKBase_retain(d->queries);
}
/* Runs the library's body inside the statements' own transaction and passes noEnclosing through
   unchanged, unless skipBody is set. */
static void hostTransaction(void *context, bool noEnclosing, CVSDKObject *body) {
  HostDatabase *d = context;
  ++d->transactions;
  d->lastNoEnclosing = noEnclosing;
  if (!d->skipBody) CVSDKSqlTransactions_transactionNoEnclosing_body(d->queries, noEnclosing, body);
}
static void hostDatabaseDestroy(void *context) { ((HostDatabase *)context)->destroyed++; }

/* Answers whether the suffix look-up finds a row. A full address matches its own row. */
static bool rowExists(CVSDKObject *queries, const char *email) {
  CVSDKObject *probe = CVSDKCorvantaDatabaseQueries_getProfileValue_(queries, email);
  CVSDKObject *row = CVSDKExecutableQuery_executeAsOneOrNull(probe);
  CVSDKBase_release(probe);
  CVSDKBase_release(row);
  return row != NULL;
}

static void hostDatabase(void) {
  CVSDKObject *factory = CVSDKDatabaseDriverFactory_init();
  CVSDKObject *driver = CVSDKDatabaseDriverFactory_createDriver(factory);
  CVSDKObject *typeAdapter = CVSDKTypeColumnAdapter_init();
  CVSDKObject *adapter = CVSDKProfileAdapter_initWithTypeAdapter(typeAdapter);
  CVSDKObject *queries = CVSDKCorvantaDatabaseQueries_initWithDriver_ProfileAdapter(driver, adapter);

  HostDatabase state = {queries, 0, 0, false, false, 0};
  /* A table without the transaction callback is refused: NULL comes back and one failure is
     counted. */
  CVSDKCorvantaDatabaseFunctions incomplete = {sizeof(CVSDKCorvantaDatabaseFunctions), &state, NULL, hostQueries, NULL};
  int before = atomic_load(&failureCalls);
  CHECK(CVSDKCorvantaDatabase_initWithFunctions(&incomplete) == NULL);
  CHECK(atomic_load(&failureCalls) == before + 1);

  CVSDKCorvantaDatabaseFunctions functions = {sizeof(CVSDKCorvantaDatabaseFunctions), &state, hostDatabaseDestroy,
                                              hostQueries, hostTransaction};
  CVSDKObject *database = CVSDKCorvantaDatabase_initWithFunctions(&functions);
  CHECK(CVSDKBase_conformsToProtocol(database, CVSDKCorvantaDatabase_protocol()));
  CHECK(CVSDKBase_conformsToProtocol(database, CVSDKSqlTransactions_protocol()));
  /* The library answers the host's own statements object, not a wrapper. */
  CHECK(CVSDKCorvantaDatabase_corvantaDatabaseQueries(database) == queries);

  /* A rollback asked for inside the host's transaction undoes the writes. */
  TransactionBody rolledBack = {queries, true, 0};
  CVSDKObject *bodyFunction = CVSDKFunction_initWithBody_context_destroy(insertTwo, &rolledBack, NULL);
  /* The rollback asked for inside the body undoes both inserts, even though the transaction ran
     through the host. noEnclosing true reaches the host as given. */
  CVSDKSqlTransactions_transactionNoEnclosing_body(database, true, bodyFunction);
  CHECK(state.transactions == 1 && state.lastNoEnclosing);
  CHECK(rolledBack.bodies == 1);
  CHECK(!rowExists(queries, "tx1@example.com") && !rowExists(queries, "tx2@example.com"));
  CVSDKBase_release(bodyFunction);

  /* A result comes back through the host's transaction, and the write stays. */
  TransactionBody kept = {queries, false, 0};
  CVSDKObject *resultBody = CVSDKFunction_initWithBody_context_destroy(lastRowId, &kept, NULL);
  /* The body's answer travels back through the host's transaction to this caller, and the body's
     insert is kept. */
  CVSDKObject *id = CVSDKSqlTransactions_transactionWithResultNoEnclosing_bodyWithReturn(database, false, resultBody);
  CHECK(state.transactions == 2 && !state.lastNoEnclosing);
  CHECK(id != NULL && CVSDKNumber_longLongValue(id) > 0);
  CHECK(rowExists(queries, "row@example.com"));
  CVSDKBase_release(id);
  CVSDKCorvantaDatabaseQueries_deleteProfileEmail(queries, "row@example.com");

  /* A host transaction that never runs the body fails the library's call. */
  state.skipBody = true;
  /* With skipBody the host returns without running the body. The library then has no result, so it
     answers NULL and reports one failure; the host still counts the transaction. */
  before = atomic_load(&failureCalls);
  CHECK(CVSDKSqlTransactions_transactionWithResultNoEnclosing_bodyWithReturn(database, false, resultBody) == NULL);
  CHECK(atomic_load(&failureCalls) == before + 1);
  CHECK(state.transactions == 3);
  CVSDKBase_release(resultBody);

  CVSDKBase_release(database);
  /* The statements were asked for once across all the calls above, and destroy ran once on the
     last release. */
  CHECK(state.asked == 1 && state.destroyed == 1);
  CVSDKBase_release(queries);
  CVSDKBase_release(adapter);
  CVSDKBase_release(typeAdapter);
  CVSDKBase_release(driver);
  CVSDKBase_release(factory);
}

/* A column adapter of the host's own stores the account type as one letter. */
typedef struct {
  int decodes;
  int encodes;
  int destroyed;
} HostAdapter;
/* Maps "P" and "R" back to the two types, handing the library a reference of its own. Any other
   text answers NULL. */
static CVSDKObject *decodeLetter(void *context, CVSDKObject *databaseValue) {
  HostAdapter *a = context;
  ++a->decodes;
  const char *text = CVSDKString_UTF8String(databaseValue);
  if (strcmp(text, "P") == 0) return CVSDKBase_retain(CVSDKLocalType_premium());
  if (strcmp(text, "R") == 0) return CVSDKBase_retain(CVSDKLocalType_regular());
  return NULL; /* refused: the library's read fails */
}
static CVSDKObject *encodeLetter(void *context, CVSDKObject *value) {
  HostAdapter *a = context;
  ++a->encodes;
  /* Every type other than premium is written as "R". */
  return CVSDKString_initWithUTF8String(value == CVSDKLocalType_premium() ? "P" : "R");
}
static void hostAdapterDestroy(void *context) { ((HostAdapter *)context)->destroyed++; }

static void hostColumnAdapter(void) {
  HostAdapter state = {0, 0, 0};
  CVSDKColumnAdapterFunctions functions = {sizeof(CVSDKColumnAdapterFunctions), &state, hostAdapterDestroy,
                                           decodeLetter, encodeLetter};
  CVSDKObject *typeAdapter = CVSDKColumnAdapter_initWithFunctions(&functions);
  CHECK(CVSDKBase_conformsToProtocol(typeAdapter, CVSDKColumnAdapter_protocol()));
  CVSDKObject *adapter = CVSDKProfileAdapter_initWithTypeAdapter(typeAdapter);
  CHECK(CVSDKProfileAdapter_typeAdapter(adapter) == typeAdapter);

  CVSDKObject *factory = CVSDKDatabaseDriverFactory_init();
  CVSDKObject *driver = CVSDKDatabaseDriverFactory_createDriver(factory);
  CVSDKObject *queries = CVSDKCorvantaDatabaseQueries_initWithDriver_ProfileAdapter(driver, adapter);
  CVSDKCorvantaDatabaseQueries_insertProfileEmail_name_notificationsEnabled_profilePicture_pushId_type(
      queries, "letter@example.com", NULL, true, NULL, NULL, CVSDKLocalType_premium());
  /* One encode for the insert's type column, and below, one decode when the row is read back. */
  CHECK(state.encodes == 1);
  CVSDKObject *query = CVSDKCorvantaDatabaseQueries_getProfileValue_(queries, "letter@example.com");
  CVSDKObject *row = CVSDKExecutableQuery_executeAsOne(query);
  CHECK(state.decodes == 1);
  CHECK(row != NULL && CVSDKProfile_type(row) == CVSDKLocalType_premium());
  CVSDKBase_release(row);

  /* The library's own adapter reads the letter the host stored, and refuses it. */
  CVSDKObject *libraryType = CVSDKTypeColumnAdapter_init();
  CVSDKObject *libraryAdapter = CVSDKProfileAdapter_initWithTypeAdapter(libraryType);
  CVSDKObject *libraryQueries = CVSDKCorvantaDatabaseQueries_initWithDriver_ProfileAdapter(driver, libraryAdapter);
  CVSDKObject *libraryQuery = CVSDKCorvantaDatabaseQueries_getProfileValue_(libraryQueries, "letter@example.com");
  int before = atomic_load(&failureCalls);
  CHECK(CVSDKExecutableQuery_executeAsOne(libraryQuery) == NULL);
  CHECK(atomic_load(&failureCalls) == before + 1);

  CVSDKCorvantaDatabaseQueries_deleteProfileEmail(queries, "letter@example.com");
  CVSDKBase_release(libraryQuery);
  CVSDKBase_release(libraryQueries);
  CVSDKBase_release(libraryAdapter);
  CVSDKBase_release(libraryType);
  CVSDKBase_release(query);
  CVSDKBase_release(queries);
  CVSDKBase_release(driver);
  CVSDKBase_release(factory);
  CVSDKBase_release(adapter);
  CVSDKBase_release(typeAdapter);
  /* The host adapter's destroy has run once by the end of all the releases above. */
  CHECK(state.destroyed == 1);
}

/* A driver of the host's own that runs nothing: it records what the library asks of it and
 * answers one canned row. */
typedef struct {
  /* The last statement's text, cut to 255 characters by snprintf. */
  char sql[256];
  bool identified;
  int32_t parameters;
  char bound[6][32]; /* the texts and numbers bound, in order */
  /* Counts of statements, queries, transaction begins and transaction ends. */
  int executes, queries, begins, ends;
  bool lastCommit;
  bool failExecute;
  bool nullEmail; /* the canned row lacks its required e-mail */
  CVSDKObject *listener; /* retained */
  int notifies;
  /* Rows the cursor still holds; each query sets it back to 1. */
  int rowsLeft;
} FakeDriver;

/* Writes the text, or "NULL" for an absent one, into the slot at index. The index must stay below
   6, the number of slots. */
static void bindText(void *context, int32_t index, const char *value) {
  FakeDriver *d = context;
  snprintf(d->bound[index], sizeof d->bound[index], "%s", value ? value : "NULL");
}
/* Integers land here; the insert binds notificationsEnabled true as "1". An absent number is
   written as -1. */
static void bindLong(void *context, int32_t index, CVSDKObject *value) {
  FakeDriver *d = context;
  snprintf(d->bound[index], sizeof d->bound[index], "%lld", value ? (long long)CVSDKNumber_longLongValue(value) : -1LL);
}
static void bindOther(void *context, int32_t index, CVSDKObject *value) {
  (void)context;
  (void)index;
  (void)value;
  CHECK(false); /* the statements bind only texts and integers */
}
/* Wraps the fake as a prepared statement and runs the library's binder function on it once, so the
   bound values land in bound. A NULL binder means the statement has no parameters. */
static void runBinders(FakeDriver *d, CVSDKObject *binders) {
  if (!binders) return;
  CVSDKSqlPreparedStatementFunctions functions = {
      sizeof(CVSDKSqlPreparedStatementFunctions), d, NULL, bindText, bindLong, bindOther, bindOther};
  CVSDKObject *statement = CVSDKSqlPreparedStatement_initWithFunctions(&functions);
  CHECK(CVSDKBase_conformsToProtocol(statement, CVSDKSqlPreparedStatement_protocol()));
  CVSDKBase_release(CVSDKFunction_invokeArguments_count(binders, &statement, 1));
  CVSDKBase_release(statement);
}
static void record(FakeDriver *d, CVSDKObject *identifier, const char *sql, int32_t parameters) {
  snprintf(d->sql, sizeof d->sql, "%s", sql);
  d->identified = identifier != NULL;
  d->parameters = parameters;
}
/* Runs the binders, then answers one affected row. When failExecute is set it instead hands back
   an error object through the out parameter and answers 0. */
static int64_t fakeExecute(void *context, CVSDKObject *identifier, const char *sql, int32_t parameters,
                           CVSDKObject *binders, CVSDKObject **error) {
  FakeDriver *d = context;
  ++d->executes;
  record(d, identifier, sql, parameters);
  runBinders(d, binders);
  if (d->failExecute) {
    *error = CVSDKError_initWithDomain_code_userInfo("FakeDriver", 5, NULL);
    return 0;
  }
  return 1;
}
/* The canned row: a@b.c, no name, notifications on, no picture, push "p", "PREMIUM". */
static bool cursorNext(void *context) { return ((FakeDriver *)context)->rowsLeft-- > 0; }
/* Only columns 0, 4 and 5 hold text; 1 and 3 are absent and 2 is a number. nullEmail blanks column
   0 to make a row the library cannot map. */
static CVSDKObject *cursorString(void *context, int32_t index) {
  static const char *const columns[] = {"a@b.c", NULL, NULL, NULL, "p", "PREMIUM"};
  if (index == 0 && ((FakeDriver *)context)->nullEmail) return NULL;
  return columns[index] ? CVSDKString_initWithUTF8String(columns[index]) : NULL;
}
static CVSDKObject *cursorLong(void *context, int32_t index) {
  (void)context;
  /* Column 2, notifications, reads as 1. */
  return index == 2 ? CVSDKLong_numberWithLongLong(1) : NULL;
}
static CVSDKObject *cursorNone(void *context, int32_t index) {
  (void)context;
  (void)index;
  /* Every other column kind reads as absent. */
  return NULL;
}
/* Hands the mapper a host cursor over the canned row and releases the mapper's answer. The error
   out parameter is never set. */
static void fakeExecuteQuery(void *context, CVSDKObject *identifier, const char *sql, CVSDKObject *mapper,
                             int32_t parameters, CVSDKObject *binders, CVSDKObject **error) {
  FakeDriver *d = context;
  (void)error;
  ++d->queries;
  record(d, identifier, sql, parameters);
  runBinders(d, binders);
  /* Each query starts with one row: cursorNext answers true once (1 > 0), then false (0 > 0). */
  d->rowsLeft = 1;
  CVSDKSqlCursorFunctions functions = {
      sizeof(CVSDKSqlCursorFunctions), d, NULL, cursorNext, cursorString, cursorLong, cursorNone, cursorNone};
  CVSDKObject *cursor = CVSDKSqlCursor_initWithFunctions(&functions);
  CVSDKBase_release(CVSDKFunction_invokeArguments_count(mapper, &cursor, 1));
  CVSDKBase_release(cursor);
}
/* Begin and end both answer NULL, meaning no error. */
static CVSDKObject *fakeBegin(void *context) {
  ++((FakeDriver *)context)->begins;
  return NULL;
}
static CVSDKObject *fakeEnd(void *context, bool commit) {
  FakeDriver *d = context;
  ++d->ends;
  d->lastCommit = commit;
  return NULL;
}
/* The library registers listeners under the single key "Profile". The fake keeps one listener at a
   time. */
static void fakeAddListener(void *context, CVSDKObject *keys, CVSDKObject *listener) {
  FakeDriver *d = context;
  CHECK(CVSDKList_count(keys) == 1 && strcmp(CVSDKString_UTF8String(CVSDKList_objectAtIndex(keys, 0)), "Profile") == 0);
  d->listener = CVSDKBase_retain(listener);
}
static void fakeRemoveListener(void *context, CVSDKObject *keys, CVSDKObject *listener) {
  FakeDriver *d = context;
  (void)keys;
  CHECK(listener == d->listener); /* the same handle as when it was added */
  CVSDKBase_release(d->listener);
  d->listener = NULL;
}
/* A notify from the library is passed on to the kept listener, which is how the test's listener
   hears of writes. */
static void fakeNotify(void *context, CVSDKObject *keys) {
  FakeDriver *d = context;
  (void)keys;
  ++d->notifies;
  if (d->listener) CVSDKQueryListener_queryResultsChanged(d->listener);
}

/* An outer body that runs an inner transaction, which rolls back, on the same database. */
typedef struct {
  CVSDKObject *database;
  CVSDKObject *inner;
} NestedBody;
/* Runs the inner body as a nested transaction inside the outer one, on the same database. */
static CVSDKObject *runInner(void *context, CVSDKObject *const *arguments, size_t count) {
  NestedBody *n = context;
  (void)arguments;
  (void)count;
  CVSDKSqlTransactions_transactionNoEnclosing_body(n->database, false, n->inner);
  return NULL;
}

static void hostSqlDriver(void) {
  /* Zeroed, so counters, flags, bound slots and the listener all start empty. */
  FakeDriver fake = {0};
  /* In order: the size, the fake as context, no destroy, then execute, query, begin, end, add and
     remove listener, and notify. */
  CVSDKSqlDriverFunctions functions = {sizeof(CVSDKSqlDriverFunctions),
                                       &fake,
                                       NULL,
                                       fakeExecute,
                                       fakeExecuteQuery,
                                       fakeBegin,
                                       fakeEnd,
                                       fakeAddListener,
                                       fakeRemoveListener,
                                       fakeNotify};
  CVSDKObject *driver = CVSDKSqlDriver_initWithFunctions(&functions);
  CHECK(CVSDKBase_conformsToProtocol(driver, CVSDKSqlDriver_protocol()));
  CVSDKObject *typeAdapter = CVSDKTypeColumnAdapter_init();
  CVSDKObject *adapter = CVSDKProfileAdapter_initWithTypeAdapter(typeAdapter);
  CVSDKObject *database =
      CVSDKCorvantaDatabaseCompanion_invokeDriver_ProfileAdapter(CVSDKCorvantaDatabaseCompanion_shared(), driver, adapter);
  CVSDKObject *queries = CVSDKCorvantaDatabase_corvantaDatabaseQueries(database);

  /* A listener added to a query reaches the host's driver; a write tells it. */
  atomic_store(&listenerCalls, 0);
  CVSDKQueryListenerFunctions listenerFunctions = {sizeof(CVSDKQueryListenerFunctions), NULL, NULL, tellListener};
  CVSDKObject *listener = CVSDKQueryListener_initWithFunctions(&listenerFunctions);
  CVSDKObject *single = CVSDKCorvantaDatabaseQueries_getProfileSingle(queries);
  CVSDKQuery_addListenerListener(single, listener);
  /* The library passes the very listener object on to the host driver. */
  CHECK(fake.listener == listener);

  CVSDKCorvantaDatabaseQueries_insertProfileEmail_name_notificationsEnabled_profilePicture_pushId_type(
      queries, "a@b.c", NULL, true, NULL, "p", CVSDKLocalType_premium());
  /* The insert is one identified statement with six parameters: e-mail, name, notifications,
     picture, push id and type. */
  CHECK(fake.executes == 1 && fake.identified && fake.parameters == 6);
  CHECK(strncmp(fake.sql, "INSERT INTO Profile(\n    email,", 30) == 0);
  static const char *const expected[] = {"a@b.c", "NULL", "1", "NULL", "p", "PREMIUM"};
  /* Absent values bind as "NULL", the boolean as 1 and the type by its name. */
  for (int i = 0; i < 6; ++i) CHECK_TEXT(fake.bound[i], expected[i]);
  CHECK(fake.notifies == 1 && atomic_load(&listenerCalls) == 1);

  /* A query runs on the host's cursor and maps its row. */
  CVSDKObject *query = CVSDKCorvantaDatabaseQueries_getProfileValue_(queries, "b.c");
  CVSDKObject *row = CVSDKExecutableQuery_executeAsOne(query);
  CHECK(fake.queries == 1);
  CHECK_TEXT(fake.sql, "SELECT * FROM Profile WHERE (email LIKE ('%' || ?)) LIMIT 1");
  CHECK_TEXT(fake.bound[0], "b.c");
  CVSDKObject *expectedRow = CVSDKProfile_initWithEmail_name_notificationsEnabled_profilePicture_pushId_type(
      "a@b.c", NULL, true, NULL, "p", CVSDKLocalType_premium());
  CHECK(CVSDKBase_isEqual(row, expectedRow));
  CVSDKBase_release(expectedRow);
  CVSDKBase_release(row);
  /* A row the library cannot map fails the query, not the host's driver. */
  fake.nullEmail = true;
  /* With the e-mail blanked, mapping fails inside the library: NULL comes back and one failure is
     counted, while the host still saw a second query. */
  int before = atomic_load(&failureCalls);
  CHECK(CVSDKExecutableQuery_executeAsOne(query) == NULL);
  CHECK(atomic_load(&failureCalls) == before + 1 && fake.queries == 2);
  fake.nullEmail = false;
  CVSDKBase_release(query);

  /* Nested transactions: the host begins and ends only the outermost, and a rollback anywhere
   * makes it roll back; the listener hears of a commit only. */
  TransactionBody committed = {queries, false, 0};
  CVSDKObject *body = CVSDKFunction_initWithBody_context_destroy(insertTwo, &committed, NULL);
  /* A committed transaction means one begin and one end with commit. It sends one notify for two
     inserts, taking both counts from 1 to 2. */
  CVSDKSqlTransactions_transactionNoEnclosing_body(database, false, body);
  CHECK(fake.begins == 1 && fake.ends == 1 && fake.lastCommit);
  CHECK(fake.notifies == 2 && atomic_load(&listenerCalls) == 2);
  TransactionBody rolledBack = {queries, true, 0};
  CVSDKObject *rollbackBody = CVSDKFunction_initWithBody_context_destroy(insertTwo, &rolledBack, NULL);
  CVSDKSqlTransactions_transactionNoEnclosing_body(database, false, rollbackBody);
  /* The rolled-back run ends without commit and notifies nobody. */
  CHECK(fake.begins == 2 && fake.ends == 2 && !fake.lastCommit);
  CHECK(fake.notifies == 2);
  NestedBody nested = {database, rollbackBody};
  CVSDKObject *outerBody = CVSDKFunction_initWithBody_context_destroy(runInner, &nested, NULL);
  /* The outer body runs the rollback body nested inside it. Only the outermost begin and end reach
     the host (3 each), the inner rollback makes that end a rollback, and the rollback body has now
     run twice. */
  CVSDKSqlTransactions_transactionNoEnclosing_body(database, false, outerBody);
  CHECK(fake.begins == 3 && fake.ends == 3 && !fake.lastCommit); /* one level rolled back: all does */
  CHECK(rolledBack.bodies == 2 && fake.notifies == 2);
  CVSDKBase_release(outerBody);

  /* The host driver's error fails the statement. */
  fake.failExecute = true;
  before = atomic_load(&failureCalls);
  /* With failExecute the delete receives the host's error, counted as one failure. The recorded
     SQL shows which statement it was. */
  CVSDKCorvantaDatabaseQueries_deleteProfileEmail(queries, "a@b.c");
  CHECK(atomic_load(&failureCalls) == before + 1);
  CHECK_TEXT(fake.sql, "DELETE FROM Profile WHERE email = ?");

  CVSDKQuery_removeListenerListener(single, listener);
  /* Removal passes the same handle that was added, and the fake releases it. */
  CHECK(fake.listener == NULL);
  CVSDKBase_release(rollbackBody);
  CVSDKBase_release(body);
  CVSDKBase_release(single);
  CVSDKBase_release(listener);
  CVSDKBase_release(database);
  CVSDKBase_release(adapter);
  CVSDKBase_release(typeAdapter);
  CVSDKBase_release(driver);
}

/* A schema of the host's own: the library asks it for its version and runs its steps. */
typedef struct {
  CVSDKObject *driverSeen;
  int64_t from, to;
  int creates;
  int migrates;
} HostSchema;
/* The library reads the version from this callback: 3. */
static int64_t schemaVersion(void *context) {
  (void)context;
  return 3;
}
/* Records the driver it was given and answers no error. */
static CVSDKObject *schemaCreate(void *context, CVSDKObject *driver) {
  HostSchema *h = context;
  ++h->creates;
  h->driverSeen = driver;
  return NULL;
}
/* Records the versions it was given and answers an error object, so the migration fails. */
static CVSDKObject *schemaMigrate(void *context, CVSDKObject *driver, int64_t oldVersion, int64_t newVersion) {
  HostSchema *h = context;
  (void)driver;
  ++h->migrates;
  h->from = oldVersion;
  h->to = newVersion;
  return CVSDKError_initWithDomain_code_userInfo("HostSchema", 2, NULL);
}

static void hostSqlSchema(void) {
  HostSchema state = {NULL, 0, 0, 0, 0};
  CVSDKSqlSchemaFunctions functions = {
      sizeof(CVSDKSqlSchemaFunctions), &state, NULL, schemaVersion, schemaCreate, schemaMigrate};
  CVSDKObject *schema = CVSDKSqlSchema_initWithFunctions(&functions);
  CHECK(CVSDKBase_conformsToProtocol(schema, CVSDKSqlSchema_protocol()));
  CHECK(CVSDKSqlSchema_version(schema) == 3);

  CVSDKObject *factory = CVSDKDatabaseDriverFactory_init();
  CVSDKObject *driver = CVSDKDatabaseDriverFactory_createDriver(factory);
  CVSDKObject *error = NULL;
  /* createDriver_error answers true and leaves error NULL when the host answers NULL. */
  CHECK(CVSDKSqlSchema_createDriver_error(schema, driver, &error));
  CHECK(error == NULL && state.creates == 1 && state.driverSeen == driver);
  /* The host's error reaches the caller as the host's own object. */
  CHECK(!CVSDKSqlSchema_migrateDriver_oldVersion_newVersion_error(schema, driver, 1, 3, &error));
  CHECK(state.migrates == 1 && state.from == 1 && state.to == 3);
  CHECK(error != NULL && strcmp(CVSDKError_domain(error), "HostSchema") == 0);
  CVSDKBase_release(error);
  CVSDKBase_release(driver);
  CVSDKBase_release(factory);
  CVSDKBase_release(schema);
}

/* ---- the preferences store --------------------------------------------------------------------- */

static atomic_int pathCalls;
/* Answers the path passed as context. Counting the calls shows when the store first asks for its
   file. */
static CVSDKObject *preferencesPath(void *context, CVSDKObject *const *arguments, size_t count) {
  (void)arguments;
  (void)count;
  atomic_fetch_add(&pathCalls, 1);
  return CVSDKString_initWithUTF8String((const char *)context);
}

/* Sets isFirstTime to false and type to "REGULAR" in the dictionary it is given, then answers that
   same dictionary with a new reference. */
static CVSDKObject *setFirstTimeFalse(void *context, CVSDKObject *const *arguments, size_t count) {
  (void)context;
  CHECK(count == 1);
  CVSDKObject *no = CVSDKBoolean_numberWithBool(false);
  CVSDKObject *type = CVSDKString_initWithUTF8String("REGULAR");
  CVSDKMutableDictionary_setObject_forTextKey(arguments[0], no, "isFirstTime");
  CVSDKMutableDictionary_setObject_forTextKey(arguments[0], type, "type");
  CVSDKBase_release(type);
  CVSDKBase_release(no);
  return CVSDKBase_retain(arguments[0]);
}

/* Takes the first item of a stream and stops the collection by answering with an error. */
typedef struct {
  CVSDKObject *first; /* retained */
  CVSDKObject *stop;
} FirstItem;
/* Keeps a reference to the first value only. It answers every emit with the stop error, which ends
   the collection. */
static void takeFirst(void *context, CVSDKObject *value, CVSDKObject *completion) {
  FirstItem *f = context;
  if (!f->first) f->first = CVSDKBase_retain(value);
  CVSDKBlock_invokeWithError(completion, f->stop);
}

/* Collects a flow until its first item and answers that item, owned by the caller, or NULL if none
   came. It blocks until the collection ends and expects the end to be an error: the stop. */
static CVSDKObject *firstItemOf(CVSDKObject *flow) {
  FirstItem f = {NULL, CVSDKException_initWithMessage("enough")};
  CVSDKFlowCollectorFunctions functions = {sizeof(CVSDKFlowCollectorFunctions), &f, NULL, takeFirst};
  CVSDKObject *collector = CVSDKFlowCollector_initWithFunctions(&functions);
  Outcome o;
  outcomeInit(&o);
  CVSDKFlow_collectCollector_completionHandler(flow, collector, recordError, &o);
  awaitOutcome(&o);
  CHECK(o.error != NULL); /* the collection ended with the collector's answer */
  outcomeFree(&o);
  CVSDKBase_release(collector);
  CVSDKBase_release(f.stop);
  return f.first;
}

static void preferencesStore(void) {
  char path[400];
  snprintf(path, sizeof path, "%s/Documents/corvanta.preferences_pb", home);
  CVSDKObject *producer = CVSDKFunction_initWithBody_context_destroy(preferencesPath, path, NULL);
  /* Making the store does not ask for its path yet. The platform's createDataStore then answers
     this same store object. */
  CVSDKObject *store = CVSDKDataStoreSetupFunctions_getDataStoreProducePath(producer);
  CHECK(CVSDKBase_conformsToProtocol(store, CVSDKPreferencesStore_protocol()));
  CHECK(atomic_load(&pathCalls) == 0);
  CVSDKObject *again = CVSDKDataStoreSetup_iOSFunctions_createDataStore();
  CHECK(again == store);

  /* A store with no file yet gives empty content. */
  CVSDKObject *empty = firstItemOf(CVSDKPreferencesStore_data(store));
  CHECK(empty != NULL && CVSDKMutableDictionary_count(empty) == 0);

  CVSDKObject *transform = CVSDKFunction_initWithBody_context_destroy(setFirstTimeFalse, NULL, NULL);
  Outcome o;
  outcomeInit(&o);
  /* The update runs the edit and answers the new content, which has two entries. */
  CVSDKPreferencesStore_updateDataTransform_completionHandler(store, transform, recordResult, &o);
  awaitOutcome(&o);
  CHECK(o.error == NULL);
  CHECK(o.result != NULL && CVSDKMutableDictionary_count(o.result) == 2);
  outcomeFree(&o);

  /* The file holds exactly the two documented entries, owner-only. */
  static const unsigned char expected[] = {0x0A, 0x11, 0x0A, 0x0B, 'i', 's', 'F', 'i', 'r', 's', 't', 'T', 'i',
                                           'm', 'e', 0x12, 0x02, 0x08, 0x00, 0x0A, 0x11, 0x0A, 0x04, 't', 'y',
                                           'p', 'e', 0x12, 0x09, 0x2A, 0x07, 'R', 'E', 'G', 'U', 'L', 'A', 'R'};
  /* Reads up to 128 bytes. The check passes only for a file of exactly the expected length and
     content. */
  unsigned char bytes[128];
  FILE *file = fopen(path, "rb");
  CHECK(file != NULL);
  size_t n = file ? fread(bytes, 1, sizeof bytes, file) : 0;
  if (file) fclose(file);
  CHECK(n == sizeof expected && memcmp(bytes, expected, n) == 0);
  struct stat st;
  /* The preference file is owner-only, 0600. */
  CHECK(stat(path, &st) == 0 && (st.st_mode & 0777) == 0600);
  /* The path was asked for once, at the first write. */
  CHECK(atomic_load(&pathCalls) == 1);

  CVSDKObject *now = firstItemOf(CVSDKPreferencesStore_data(store));
  CHECK(now != NULL && !CVSDKNumber_boolValue(CVSDKMutableDictionary_objectForTextKey(now, "isFirstTime")));

  CVSDKBase_release(now);
  CVSDKBase_release(transform);
  CVSDKBase_release(empty);
  CVSDKBase_release(again);
  CVSDKBase_release(store);
  CVSDKBase_release(producer);
}

/* A preferences store of the host's own, keeping its content in memory. */
typedef struct {
  CVSDKObject *content; /* the current content, a CVSDKMutableDictionary */
  int updates;
  int destroyed;
} HostStore;
/* Emits the current content to the collector, waits for its answer and passes that answer to the
   completion, so a collector's stop also ends the host's flow. */
static void emitContent(void *context, CVSDKObject *collector, CVSDKObject *completion) {
  HostStore *h = context;
  Outcome emitted;
  outcomeInit(&emitted);
  CVSDKFlowCollector_emitValue_completionHandler(collector, h->content, recordError, &emitted);
  awaitOutcome(&emitted);
  CVSDKBlock_invokeWithError(completion, emitted.error);
  outcomeFree(&emitted);
}
/* Each call builds a new flow, yet the check below sees the library answer one object for two
   reads. */
static CVSDKObject *hostContent(void *context) {
  CVSDKFlowFunctions functions = {sizeof(CVSDKFlowFunctions), context, NULL, emitContent};
  return CVSDKFlow_initWithFunctions(&functions);
}
static void hostUpdate(void *context, CVSDKObject *transform, CVSDKObject *completion) {
  HostStore *h = context;
  ++h->updates;
  /* changed holds a reference of its own. So even when the edit answers the same dictionary,
     releasing the old content before retaining changed cannot free it. */
  CVSDKObject *changed = CVSDKFunction_invokeArguments_count(transform, &h->content, 1);
  if (changed) {
    CVSDKBase_release(h->content);
    h->content = CVSDKBase_retain(changed);
  }
  /* The completion gets the new content with no error, or NULL when the edit answered nothing. */
  CVSDKBlock_invokeWithResult_error(completion, changed, NULL);
  CVSDKBase_release(changed);
}
static void hostStoreDestroy(void *context) { ((HostStore *)context)->destroyed++; }
static CVSDKObject *answerNothing(void *context, CVSDKObject *const *arguments, size_t count) {
  (void)context;
  (void)arguments;
  (void)count;
  return NULL;
}

static void hostPreferencesStore(void) {
  HostStore state = {CVSDKMutableDictionary_init(), 0, 0};
  CVSDKPreferencesStoreFunctions functions = {sizeof(CVSDKPreferencesStoreFunctions), &state, hostStoreDestroy,
                                              hostContent, hostUpdate};
  CVSDKObject *store = CVSDKPreferencesStore_initWithFunctions(&functions);
  CHECK(CVSDKBase_conformsToProtocol(store, CVSDKPreferencesStore_protocol()));
  CHECK(CVSDKPreferencesStore_data(store) == CVSDKPreferencesStore_data(store));

  /* The library's edit runs through the host's update and answers the host's new content. */
  CVSDKObject *transform = CVSDKFunction_initWithBody_context_destroy(setFirstTimeFalse, NULL, NULL);
  Outcome o;
  outcomeInit(&o);
  CVSDKPreferencesStore_updateDataTransform_completionHandler(store, transform, recordResult, &o);
  awaitOutcome(&o);
  CHECK(o.error == NULL && state.updates == 1);
  CHECK(o.result != NULL && CVSDKMutableDictionary_count(o.result) == 2);
  CHECK(CVSDKMutableDictionary_count(state.content) == 2);
  outcomeFree(&o);

  CVSDKObject *now = firstItemOf(CVSDKPreferencesStore_data(store));
  CHECK(now != NULL && !CVSDKNumber_boolValue(CVSDKMutableDictionary_objectForTextKey(now, "isFirstTime")));
  CVSDKBase_release(now);

  /* An edit that answers no content fails the caller's update; the host's content stays. */
  CVSDKObject *broken = CVSDKFunction_initWithBody_context_destroy(answerNothing, NULL, NULL);
  int before = atomic_load(&failureCalls);
  outcomeInit(&o);
  CVSDKPreferencesStore_updateDataTransform_completionHandler(store, broken, recordResult, &o);
  awaitOutcome(&o);
  /* The library turns the missing answer into an error for the caller, and the host's update still
     ran a second time. */
  CHECK(o.error != NULL && o.result == NULL && state.updates == 2);
  CHECK(atomic_load(&failureCalls) == before); /* only the caller hears of it */
  CHECK(CVSDKMutableDictionary_count(state.content) == 2);
  outcomeFree(&o);

  CVSDKBase_release(broken);
  CVSDKBase_release(transform);
  CVSDKBase_release(store);
  CHECK(state.destroyed == 1);
  CVSDKBase_release(state.content);
}

/* The value the test stores as a token. Only its text, and the part "secret", are searched for in
   descriptions. */
static const char secretToken[] = "eyJhbGciOiJSUzI1NiJ9.secret";

static CVSDKObject *setToken(void *context, CVSDKObject *const *arguments, size_t count) {
  (void)context;
  (void)count;
  /* Writes the token under the "token" key and answers the same dictionary with a new reference. */
  CVSDKObject *token = CVSDKString_initWithUTF8String(secretToken);
  CVSDKMutableDictionary_setObject_forTextKey(arguments[0], token, "token");
  CVSDKBase_release(token);
  return CVSDKBase_retain(arguments[0]);
}

/* The stored ID token never shows in a text form: not in the content handed to the edit's
 * completion, not in the content stream, not in the settings record made from it. */
static void preferencesTokenIsMasked(void) {
  char path[400];
  snprintf(path, sizeof path, "%s/Documents/corvanta.preferences_pb", home);
  CVSDKObject *producer = CVSDKFunction_initWithBody_context_destroy(preferencesPath, path, NULL);
  CVSDKObject *store = CVSDKDataStoreSetupFunctions_getDataStoreProducePath(producer);
  CVSDKObject *transform = CVSDKFunction_initWithBody_context_destroy(setToken, NULL, NULL);
  Outcome o;
  outcomeInit(&o);
  CVSDKPreferencesStore_updateDataTransform_completionHandler(store, transform, recordResult, &o);
  awaitOutcome(&o);
  CHECK(o.error == NULL);
  CVSDKObject *current = firstItemOf(CVSDKPreferencesStore_data(store));
  CHECK(current != NULL);
  /* The settings record is built from the token text read back from the store. */
  CVSDKObject *settings = CVSDKAppInfo_initWithIsFirstTime_token_localType(
      false, CVSDKString_UTF8String(CVSDKMutableDictionary_objectForTextKey(current, "token")),
      CVSDKLocalType_regular());
  CVSDKObject *printed[] = {o.result, current, settings};
  for (size_t i = 0; i < sizeof printed / sizeof printed[0]; ++i) {
    const char *text = CVSDKBase_description(printed[i]);
    /* Each description must show the masked form and none of the stored value. */
    CHECK(text != NULL && strstr(text, "token=****") != NULL);
    CHECK(text != NULL && strstr(text, "secret") == NULL);
  }
  /* The value itself is the host's to read. */
  CHECK_TEXT(CVSDKString_UTF8String(CVSDKMutableDictionary_objectForTextKey(current, "token")), secretToken);

  CVSDKBase_release(settings);
  CVSDKBase_release(current);
  outcomeFree(&o);
  CVSDKBase_release(transform);
  CVSDKBase_release(store);
  CVSDKBase_release(producer);
}

static CVSDKObject *setNote(void *context, CVSDKObject *const *arguments, size_t count) {
  (void)count;
  CVSDKMutableDictionary_setObject_forTextKey(arguments[0], (CVSDKObject *)context, "note");
  return CVSDKBase_retain(arguments[0]);
}

/* A text that holds a NUL character is stored and read back whole. */
static void preferencesKeepTextWithNul(void) {
  /* Three bytes with a NUL in the middle. The string is made from an explicit length, so the NUL
     is kept. */
  static const char bytes[] = {'x', '\0', 'y'};
  char path[400];
  snprintf(path, sizeof path, "%s/Documents/corvanta.preferences_pb", home);
  CVSDKObject *producer = CVSDKFunction_initWithBody_context_destroy(preferencesPath, path, NULL);
  CVSDKObject *store = CVSDKDataStoreSetupFunctions_getDataStoreProducePath(producer);
  CVSDKObject *note = CVSDKString_initWithBytes_length(bytes, sizeof bytes);
  CVSDKObject *transform = CVSDKFunction_initWithBody_context_destroy(setNote, note, NULL);
  Outcome o;
  outcomeInit(&o);
  CVSDKPreferencesStore_updateDataTransform_completionHandler(store, transform, recordResult, &o);
  awaitOutcome(&o);
  CHECK(o.error == NULL);
  CVSDKObject *current = firstItemOf(CVSDKPreferencesStore_data(store));
  CVSDKObject *read = current ? CVSDKMutableDictionary_objectForTextKey(current, "note") : NULL;
  /* The read-back string is all three bytes long, and its bytes match. */
  CHECK(CVSDKString_lengthOfBytes(read) == sizeof bytes);
  CHECK(read != NULL && memcmp(CVSDKString_UTF8String(read), bytes, sizeof bytes) == 0);

  CVSDKBase_release(current);
  outcomeFree(&o);
  CVSDKBase_release(transform);
  CVSDKBase_release(note);
  CVSDKBase_release(store);
  CVSDKBase_release(producer);
}

/* A settings API of the host's own: the library calls its functions and relays the answers. */
typedef struct {
  CVSDKObject *saved; /* retained */
  int destroyed;
} HostApi;
/* The host's settings stream: one item, then it ends. */
static void emitOneSetting(void *context, CVSDKObject *collector, CVSDKObject *completion) {
  (void)context;
  /* The one item the host's stream emits: first time, no token, regular. */
  CVSDKObject *item = CVSDKAppInfo_initWithIsFirstTime_token_localType(true, NULL, CVSDKLocalType_regular());
  Outcome emitted;
  outcomeInit(&emitted);
  CVSDKFlowCollector_emitValue_completionHandler(collector, item, recordError, &emitted);
  awaitOutcome(&emitted);
  /* The library's collector passes on the downstream's answer: here the stop of firstItemOf. */
  CVSDKBlock_invokeWithError(completion, emitted.error);
  outcomeFree(&emitted);
  CVSDKBase_release(item);
}
static CVSDKObject *hostSettings(void *context) {
  (void)context;
  /* The flow has no context and no destroy. */
  CVSDKFlowFunctions functions = {sizeof(CVSDKFlowFunctions), NULL, NULL, emitOneSetting};
  return CVSDKFlow_initWithFunctions(&functions);
}
static void hostSave(void *context, CVSDKObject *settings, CVSDKObject *completion) {
  HostApi *api = context;
  /* Keeps the settings the library passes, retained, and completes without error. */
  api->saved = CVSDKBase_retain(settings);
  CVSDKBlock_invokeWithError(completion, NULL);
}
static void hostDestroy(void *context) { ((HostApi *)context)->destroyed++; }

static void hostDataStoreApi(void) {
  HostApi state = {NULL, 0};
  CVSDKDataStoreApiFunctions functions = {sizeof(CVSDKDataStoreApiFunctions), &state, hostDestroy, hostSettings,
                                          hostSave};
  CVSDKObject *api = CVSDKDataStoreApi_initWithFunctions(&functions);
  CHECK(CVSDKBase_conformsToProtocol(api, CVSDKDataStoreApi_protocol()));
  CVSDKObject *settings = CVSDKAppInfo_initWithIsFirstTime_token_localType(false, "t", CVSDKLocalType_premium());
  Outcome o;
  outcomeInit(&o);
  CVSDKDataStoreApi_saveSettings_completionHandler(api, settings, recordError, &o);
  awaitOutcome(&o);
  CHECK(o.error == NULL);
  /* What the host received equals the settings the caller saved. */
  CHECK(CVSDKBase_isEqual(state.saved, settings));
  outcomeFree(&o);

  CVSDKObject *first = firstItemOf(CVSDKDataStoreApi_settings(api));
  CVSDKObject *expected = CVSDKAppInfo_initWithIsFirstTime_token_localType(true, NULL, CVSDKLocalType_regular());
  CHECK(CVSDKBase_isEqual(first, expected));
  CVSDKBase_release(expected);
  CVSDKBase_release(first);
  CVSDKBase_release(settings);
  CVSDKBase_release(state.saved);
  CVSDKBase_release(api);
  CHECK(state.destroyed == 1);
}

/* A stream property answers one handle per library stream, however often it is read: the reads
 * neither make new handles nor grow what the receiver keeps for them. */
static void streamPropertiesAreOneHandle(void) {
  /* A million reads make any per-read handle, or any growth in what the receiver keeps, visible. */
  enum { kReads = 1000000 };
  CVSDKObject *store = CVSDKDataStoreSetup_iOSFunctions_createDataStore();
  HostApi state = {NULL, 0};
  CVSDKDataStoreApiFunctions functions = {sizeof(CVSDKDataStoreApiFunctions), &state, hostDestroy, hostSettings,
                                          hostSave};
  CVSDKObject *api = CVSDKDataStoreApi_initWithFunctions(&functions);
  struct {
    CVSDKObject *(*read)(CVSDKObject *);
    CVSDKObject *receiver;
  } properties[] = {{CVSDKPreferencesStore_data, store}, {CVSDKDataStoreApi_settings, api}};
  for (size_t p = 0; p < sizeof properties / sizeof properties[0]; ++p) {
    CVSDKObject *first = properties[p].read(properties[p].receiver);
    CHECK(first != NULL && CVSDKBase_conformsToProtocol(first, CVSDKFlow_protocol()));
    long different = 0;
    /* Counts the reads that answer a different object than the first. */
    for (long i = 0; i < kReads; ++i) different += properties[p].read(properties[p].receiver) != first;
    CHECK(different == 0);
    /* A handle the host keeps is the same object the library hands out later. */
    CVSDKObject *kept = CVSDKBase_retain(first);
    CHECK(properties[p].read(properties[p].receiver) == kept);
    CVSDKBase_release(kept);
  }
  CVSDKBase_release(api);
  CHECK(state.destroyed == 1);
  CVSDKBase_release(store);
}

int main(void) {
  const char *base = getenv("CORVANTA_TEST_TMP");
  /* mkdtemp replaces the six X's with a unique name. When a base directory is given, it is made
     first; mkdir's result is ignored, so an existing base is fine. */
  snprintf(home, sizeof home, "%s/storage-c-XXXXXX", base && *base ? base : "/tmp");
  if (base && *base) mkdir(base, 0700);
  if (!mkdtemp(home)) return 1;
  /* HOME points at the fresh directory, and the database and preference paths checked above are
     built under it. The two XDG variables are cleared as well. */
  setenv("HOME", home, 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_DOCUMENTS_DIR");
  /* Failures are counted rather than printed, and tests compare the count around the calls they
     make. */
  CVSDKBase_setFailureHandler_context(countFailure, NULL);

  RUN(profileRecord);
  RUN(typeColumnAdapter);
  RUN(databaseStatements);
  RUN(hostDatabase);
  RUN(hostColumnAdapter);
  RUN(hostSqlSchema);
  RUN(hostSqlDriver);
  /* preferencesStore must come before the other preference tests, since it expects an empty file
     and no path ask yet. */
  RUN(preferencesStore);
  RUN(hostPreferencesStore);
  RUN(preferencesTokenIsMasked);
  RUN(preferencesKeepTextWithNul);
  RUN(hostDataStoreApi);
  RUN(streamPropertiesAreOneHandle);

  char command[400];
  /* The path is single-quoted for the shell. A failed removal is only reported; it does not change
     the result. */
  snprintf(command, sizeof command, "rm -rf '%s'", home);
  if (system(command) != 0) fprintf(stderr, "could not remove %s\n", home);
  return c_check_result();
}

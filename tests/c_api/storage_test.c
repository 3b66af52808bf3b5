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
#include <threads.h>
#include <unistd.h>

#include "c_check.h"

static char home[256];

static atomic_int failureCalls;
static void countFailure(void *context, const char *member, CVSDKObject *error) {
  (void)context;
  (void)member;
  (void)error;
  atomic_fetch_add(&failureCalls, 1);
}

/* ---- completions the test waits for ---------------------------------------------------------- */

typedef struct {
  mtx_t mutex;
  cnd_t done;
  int calls;
  CVSDKObject *result; /* retained */
  CVSDKObject *error;  /* retained */
} Outcome;

static void outcomeInit(Outcome *o) {
  mtx_init(&o->mutex, mtx_plain);
  cnd_init(&o->done);
  o->calls = 0;
  o->result = NULL;
  o->error = NULL;
}
static void outcomeFree(Outcome *o) {
  CVSDKBase_release(o->result);
  CVSDKBase_release(o->error);
  cnd_destroy(&o->done);
  mtx_destroy(&o->mutex);
}
static void recordResult(void *context, CVSDKObject *result, CVSDKObject *error) {
  Outcome *o = context;
  mtx_lock(&o->mutex);
  ++o->calls;
  o->result = CVSDKBase_retain(result);
  o->error = CVSDKBase_retain(error);
  cnd_signal(&o->done);
  mtx_unlock(&o->mutex);
}
static void recordError(void *context, CVSDKObject *error) { recordResult(context, NULL, error); }
static void awaitOutcome(Outcome *o) {
  mtx_lock(&o->mutex);
  while (o->calls == 0) cnd_wait(&o->done, &o->mutex);
  mtx_unlock(&o->mutex);
}

/* ---- function values --------------------------------------------------------------------------- */

static CVSDKObject *emailOfRow(void *context, CVSDKObject *const *arguments, size_t count) {
  (void)context;
  CHECK(count == 6);
  CHECK(CVSDKBase_isEqual(arguments[5], CVSDKLocalType_premium()));
  return CVSDKBase_retain(arguments[0]);
}

typedef struct {
  CVSDKObject *queries;
  bool rollback;
  int bodies;
} TransactionBody;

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

static atomic_int listenerCalls;
static void tellListener(void *context) {
  (void)context;
  atomic_fetch_add(&listenerCalls, 1);
}

/* ---- the profile record ----------------------------------------------------------------------- */

static void profileRecord(void) {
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
  CVSDKObject *adapter = CVSDKTypeColumnAdapter_init();
  CHECK(CVSDKBase_conformsToProtocol(adapter, CVSDKColumnAdapter_protocol()));
  CVSDKObject *text = CVSDKString_initWithUTF8String("PREMIUM");
  CHECK(CVSDKTypeColumnAdapter_decodeDatabaseValue(adapter, text) == CVSDKLocalType_premium());
  CVSDKObject *encoded = CVSDKTypeColumnAdapter_encodeValue(adapter, CVSDKLocalType_regular());
  CHECK_TEXT(CVSDKString_UTF8String(encoded), "REGULAR");

  CVSDKObject *lower = CVSDKString_initWithUTF8String("regular");
  const int before = atomic_load(&failureCalls);
  CHECK(CVSDKTypeColumnAdapter_decodeDatabaseValue(adapter, lower) == NULL);
  CHECK(atomic_load(&failureCalls) == before + 1);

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
  CHECK(stat(path, &st) == 0 && (st.st_mode & 0777) == 0700);

  CVSDKObject *listener = NULL;
  CVSDKQueryListenerFunctions listenerFunctions = {NULL, NULL, tellListener};
  listener = CVSDKQueryListener_initWithFunctions(&listenerFunctions);
  CVSDKObject *single = CVSDKCorvantaDatabaseQueries_getProfileSingle(queries);
  CVSDKQuery_addListenerListener(single, listener);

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
  CVSDKCorvantaDatabaseQueries_insertProfileEmail_name_notificationsEnabled_profilePicture_pushId_type(
      queries, "ann@example.com", "Other", false, NULL, NULL, CVSDKLocalType_regular());
  CHECK(atomic_load(&failureCalls) == before + 1);

  /* A look-up by the end of the e-mail, in upper case, through a host mapper. */
  CVSDKObject *mapper = CVSDKFunction_initWithBody_context_destroy(emailOfRow, NULL, NULL);
  CVSDKObject *bySuffix = CVSDKCorvantaDatabaseQueries_getProfileValue_mapper(queries, "EXAMPLE.COM", mapper);
  CVSDKObject *email = CVSDKExecutableQuery_executeAsOne(bySuffix);
  CHECK_TEXT(CVSDKString_UTF8String(email), "ann@example.com");
  CHECK_TEXT(CVSDKBase_description(bySuffix), "CorvantaDatabase.sq:getProfile");

  /* Two writes in a transaction: one notification; a rolled-back one: none, and no rows. */
  TransactionBody body = {queries, false, 0};
  CVSDKObject *bodyFunction = CVSDKFunction_initWithBody_context_destroy(insertTwo, &body, NULL);
  CVSDKSqlTransactions_transactionNoEnclosing_body(database, false, bodyFunction);
  CHECK(atomic_load(&listenerCalls) == 2);
  CVSDKCorvantaDatabaseQueries_deleteProfileEmail(queries, "tx1@example.com");
  CVSDKCorvantaDatabaseQueries_deleteProfileEmail(queries, "tx2@example.com");
  CHECK(atomic_load(&listenerCalls) == 4);
  body.rollback = true;
  CVSDKSqlTransactions_transactionNoEnclosing_body(queries, false, bodyFunction);
  CHECK(body.bodies == 2);
  CHECK(atomic_load(&listenerCalls) == 4);
  CVSDKObject *all = CVSDKExecutableQuery_executeAsList(single);
  CHECK(CVSDKList_count(all) == 1);

  /* The row identifier inside a transaction; 0 outside. */
  CVSDKObject *rowIdQuery = CVSDKCorvantaDatabaseQueries_selectLastInsertedRowId(queries);
  CVSDKObject *outside = CVSDKExecutableQuery_executeAsOne(rowIdQuery);
  CHECK(CVSDKNumber_longLongValue(outside) == 0);
  CVSDKObject *rowIdFunction = CVSDKFunction_initWithBody_context_destroy(lastRowId, &body, NULL);
  CVSDKObject *inside =
      CVSDKSqlTransactions_transactionWithResultNoEnclosing_bodyWithReturn(database, false, rowIdFunction);
  CHECK(inside != NULL && CVSDKBase_isKindOfClass(inside, CVSDKLong_class()) && CVSDKNumber_longLongValue(inside) > 0);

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
typedef struct {
  CVSDKObject *queries;
  int asked;
  int destroyed;
} HostDatabase;
static CVSDKObject *hostQueries(void *context) {
  HostDatabase *d = context;
  ++d->asked;
  return CVSDKBase_retain(d->queries);
}
static void hostDatabaseDestroy(void *context) { ((HostDatabase *)context)->destroyed++; }

static void hostDatabase(void) {
  CVSDKObject *factory = CVSDKDatabaseDriverFactory_init();
  CVSDKObject *driver = CVSDKDatabaseDriverFactory_createDriver(factory);
  CVSDKObject *typeAdapter = CVSDKTypeColumnAdapter_init();
  CVSDKObject *adapter = CVSDKProfileAdapter_initWithTypeAdapter(typeAdapter);
  CVSDKObject *queries = CVSDKCorvantaDatabaseQueries_initWithDriver_ProfileAdapter(driver, adapter);

  HostDatabase state = {queries, 0, 0};
  CVSDKCorvantaDatabaseFunctions functions = {&state, hostDatabaseDestroy, hostQueries};
  CVSDKObject *database = CVSDKCorvantaDatabase_initWithFunctions(&functions);
  CHECK(CVSDKBase_conformsToProtocol(database, CVSDKCorvantaDatabase_protocol()));
  CHECK(CVSDKCorvantaDatabase_corvantaDatabaseQueries(database) == queries);

  TransactionBody body = {queries, true, 0};
  CVSDKObject *bodyFunction = CVSDKFunction_initWithBody_context_destroy(insertTwo, &body, NULL);
  CVSDKSqlTransactions_transactionNoEnclosing_body(database, false, bodyFunction);
  CHECK(body.bodies == 1);
  CVSDKObject *probe = CVSDKCorvantaDatabaseQueries_getProfileValue_(queries, "tx1@example.com");
  CHECK(CVSDKExecutableQuery_executeAsOneOrNull(probe) == NULL); /* rolled back */

  CVSDKBase_release(probe);
  CVSDKBase_release(bodyFunction);
  CVSDKBase_release(database);
  CHECK(state.asked == 1 && state.destroyed == 1);
  CVSDKBase_release(queries);
  CVSDKBase_release(adapter);
  CVSDKBase_release(typeAdapter);
  CVSDKBase_release(driver);
  CVSDKBase_release(factory);
}

/* ---- the preferences store --------------------------------------------------------------------- */

static atomic_int pathCalls;
static CVSDKObject *preferencesPath(void *context, CVSDKObject *const *arguments, size_t count) {
  (void)arguments;
  (void)count;
  atomic_fetch_add(&pathCalls, 1);
  return CVSDKString_initWithUTF8String((const char *)context);
}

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
static void takeFirst(void *context, CVSDKObject *value, CVSDKObject *completion) {
  FirstItem *f = context;
  if (!f->first) f->first = CVSDKBase_retain(value);
  CVSDKBlock_invokeWithError(completion, f->stop);
}

static CVSDKObject *firstItemOf(CVSDKObject *flow) {
  FirstItem f = {NULL, CVSDKException_initWithMessage("enough")};
  CVSDKFlowCollectorFunctions functions = {&f, NULL, takeFirst};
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
  CVSDKObject *store = CVSDKDataStoreSetupFunctions_getDataStoreProducePath(producer);
  CHECK(CVSDKBase_conformsToProtocol(store, CVSDKPreferencesStore_protocol()));
  CHECK(atomic_load(&pathCalls) == 0);
  CVSDKObject *again = CVSDKDataStoreSetup_iOSFunctions_createDataStore();
  CHECK(again == store);

  CVSDKObject *empty = firstItemOf(CVSDKPreferencesStore_data(store));
  CHECK(empty != NULL && CVSDKMutableDictionary_count(empty) == 0);

  CVSDKObject *transform = CVSDKFunction_initWithBody_context_destroy(setFirstTimeFalse, NULL, NULL);
  Outcome o;
  outcomeInit(&o);
  CVSDKPreferencesStore_updateDataTransform_completionHandler(store, transform, recordResult, &o);
  awaitOutcome(&o);
  CHECK(o.error == NULL);
  CHECK(o.result != NULL && CVSDKMutableDictionary_count(o.result) == 2);
  outcomeFree(&o);

  /* The file holds exactly the two documented entries, owner-only. */
  static const unsigned char expected[] = {0x0A, 0x11, 0x0A, 0x0B, 'i', 's', 'F', 'i', 'r', 's', 't', 'T', 'i',
                                           'm', 'e', 0x12, 0x02, 0x08, 0x00, 0x0A, 0x11, 0x0A, 0x04, 't', 'y',
                                           'p', 'e', 0x12, 0x09, 0x2A, 0x07, 'R', 'E', 'G', 'U', 'L', 'A', 'R'};
  unsigned char bytes[128];
  FILE *file = fopen(path, "rb");
  CHECK(file != NULL);
  size_t n = file ? fread(bytes, 1, sizeof bytes, file) : 0;
  if (file) fclose(file);
  CHECK(n == sizeof expected && memcmp(bytes, expected, n) == 0);
  struct stat st;
  CHECK(stat(path, &st) == 0 && (st.st_mode & 0777) == 0600);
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

static const char secretToken[] = "eyJhbGciOiJSUzI1NiJ9.secret";

static CVSDKObject *setToken(void *context, CVSDKObject *const *arguments, size_t count) {
  (void)context;
  (void)count;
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
  CVSDKObject *settings = CVSDKAppInfo_initWithIsFirstTime_token_localType(
      false, CVSDKString_UTF8String(CVSDKMutableDictionary_objectForTextKey(current, "token")),
      CVSDKLocalType_regular());
  CVSDKObject *printed[] = {o.result, current, settings};
  for (size_t i = 0; i < sizeof printed / sizeof printed[0]; ++i) {
    const char *text = CVSDKBase_description(printed[i]);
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
  CVSDKFlowFunctions functions = {NULL, NULL, emitOneSetting};
  return CVSDKFlow_initWithFunctions(&functions);
}
static void hostSave(void *context, CVSDKObject *settings, CVSDKObject *completion) {
  HostApi *api = context;
  api->saved = CVSDKBase_retain(settings);
  CVSDKBlock_invokeWithError(completion, NULL);
}
static void hostDestroy(void *context) { ((HostApi *)context)->destroyed++; }

static void hostDataStoreApi(void) {
  HostApi state = {NULL, 0};
  CVSDKDataStoreApiFunctions functions = {&state, hostDestroy, hostSettings, hostSave};
  CVSDKObject *api = CVSDKDataStoreApi_initWithFunctions(&functions);
  CHECK(CVSDKBase_conformsToProtocol(api, CVSDKDataStoreApi_protocol()));
  CVSDKObject *settings = CVSDKAppInfo_initWithIsFirstTime_token_localType(false, "t", CVSDKLocalType_premium());
  Outcome o;
  outcomeInit(&o);
  CVSDKDataStoreApi_saveSettings_completionHandler(api, settings, recordError, &o);
  awaitOutcome(&o);
  CHECK(o.error == NULL);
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

int main(void) {
  const char *base = getenv("CORVANTA_TEST_TMP");
  snprintf(home, sizeof home, "%s/storage-c-XXXXXX", base && *base ? base : "/tmp");
  if (base && *base) mkdir(base, 0700);
  if (!mkdtemp(home)) return 1;
  setenv("HOME", home, 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_DOCUMENTS_DIR");
  CVSDKBase_setFailureHandler_context(countFailure, NULL);

  RUN(profileRecord);
  RUN(typeColumnAdapter);
  RUN(databaseStatements);
  RUN(hostDatabase);
  RUN(preferencesStore);
  RUN(preferencesTokenIsMasked);
  RUN(preferencesKeepTextWithNul);
  RUN(hostDataStoreApi);

  char command[400];
  snprintf(command, sizeof command, "rm -rf '%s'", home);
  if (system(command) != 0) fprintf(stderr, "could not remove %s\n", home);
  return c_check_result();
}

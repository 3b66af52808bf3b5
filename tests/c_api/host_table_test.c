/* The size rule of the host function tables, the same for every <Protocol>_initWithFunctions:
 * a size of 0 or one below what the library knows is refused (NULL, the failure handler told
 * which table and what size to set, `destroy` not called); the library's own size and any
 * larger one, from a newer header, give the object. */
#include <CVSDK/CVSDK.h>

#include <stdint.h>
#include <stdio.h>

#include "c_check.h"

/* Every table is `size`, `context`, `destroy`, then its members, all pointer-sized. The test
 * fills one buffer shape for all of them; the functions stored are never called. */
typedef void (*AnyFunction)(void);
typedef struct TableHead {
  size_t size;
  void *context;
  void (*destroy)(void *context);
} TableHead;
typedef struct AnyTable {
  TableHead head;
  AnyFunction members[16];
} AnyTable;

static void neverCalled(void) {}
static void countDestroy(void *context) { ++*(int *)context; }

/* The one init-time call of any table: the host database's queries. */
static CVSDKObject *queries;
static CVSDKObject *answerQueries(void *context) {
  (void)context;
  return CVSDKBase_retain(queries);
}

typedef struct TableCase {
  const char *member;
  const char *table;
  size_t tableSize;
  CVSDKObject *(*init)(const AnyTable *table);
  const CVSDKClass *(*kind)(void);
  bool hasFunctions; /* false: every member may be NULL (CVSDKUiError) */
} TableCase;

#define TABLE_INIT(Protocol)                                                                   \
  _Static_assert(offsetof(Protocol##Functions, context) == offsetof(TableHead, context) &&     \
                     offsetof(Protocol##Functions, destroy) == offsetof(TableHead, destroy) && \
                     sizeof(Protocol##Functions) + 2 * sizeof(AnyFunction) <= sizeof(AnyTable), \
                 #Protocol "Functions fits the test's table shape");                           \
  static CVSDKObject *init##Protocol(const AnyTable *table) {                        \
    return Protocol##_initWithFunctions((const void *)table);                                  \
  }
#define TABLE_CASE(Protocol, kind, hasFunctions) \
  {#Protocol "_initWithFunctions", #Protocol "Functions", sizeof(Protocol##Functions), init##Protocol, kind, hasFunctions}

TABLE_INIT(CVSDKAuthApi)
TABLE_INIT(CVSDKAuthDataSource)
TABLE_INIT(CVSDKAuthRepository)
TABLE_INIT(CVSDKFlowCollector)
TABLE_INIT(CVSDKFlow)
TABLE_INIT(CVSDKPlatform)
TABLE_INIT(CVSDKResultState)
TABLE_INIT(CVSDKColumnAdapter)
TABLE_INIT(CVSDKSqlDriver)
TABLE_INIT(CVSDKSqlPreparedStatement)
TABLE_INIT(CVSDKSqlCursor)
TABLE_INIT(CVSDKSqlSchema)
TABLE_INIT(CVSDKQueryListener)
TABLE_INIT(CVSDKCorvantaDatabase)
TABLE_INIT(CVSDKDataStoreApi)
TABLE_INIT(CVSDKPreferencesStore)
TABLE_INIT(CVSDKUserApi)
TABLE_INIT(CVSDKUserDao)
TABLE_INIT(CVSDKUserDataSource)
TABLE_INIT(CVSDKUserRepository)
TABLE_INIT(CVSDKUiError)
TABLE_INIT(CVSDKUiErrorValidator)
static CVSDKObject *initUiErrorWithMessage(const AnyTable *table) {
  return CVSDKUiError_initWithFunctions_message_cause((const void *)table, "message", NULL);
}

static const TableCase tables[] = {
    TABLE_CASE(CVSDKAuthApi, CVSDKAuthApi_protocol, true),
    TABLE_CASE(CVSDKAuthDataSource, CVSDKAuthDataSource_protocol, true),
    TABLE_CASE(CVSDKAuthRepository, CVSDKAuthRepository_protocol, true),
    TABLE_CASE(CVSDKFlowCollector, CVSDKFlowCollector_protocol, true),
    TABLE_CASE(CVSDKFlow, CVSDKFlow_protocol, true),
    TABLE_CASE(CVSDKPlatform, CVSDKPlatform_protocol, true),
    TABLE_CASE(CVSDKResultState, CVSDKResultState_protocol, true),
    TABLE_CASE(CVSDKColumnAdapter, CVSDKColumnAdapter_protocol, true),
    TABLE_CASE(CVSDKSqlDriver, CVSDKSqlDriver_protocol, true),
    TABLE_CASE(CVSDKSqlPreparedStatement, CVSDKSqlPreparedStatement_protocol, true),
    TABLE_CASE(CVSDKSqlCursor, CVSDKSqlCursor_protocol, true),
    TABLE_CASE(CVSDKSqlSchema, CVSDKSqlSchema_protocol, true),
    TABLE_CASE(CVSDKQueryListener, CVSDKQueryListener_protocol, true),
    TABLE_CASE(CVSDKCorvantaDatabase, CVSDKCorvantaDatabase_protocol, true),
    TABLE_CASE(CVSDKDataStoreApi, CVSDKDataStoreApi_protocol, true),
    TABLE_CASE(CVSDKPreferencesStore, CVSDKPreferencesStore_protocol, true),
    TABLE_CASE(CVSDKUserApi, CVSDKUserApi_protocol, true),
    TABLE_CASE(CVSDKUserDao, CVSDKUserDao_protocol, true),
    TABLE_CASE(CVSDKUserDataSource, CVSDKUserDataSource_protocol, true),
    TABLE_CASE(CVSDKUserRepository, CVSDKUserRepository_protocol, true),
    TABLE_CASE(CVSDKUiError, CVSDKUiError_class, false),
    {"CVSDKUiError_initWithFunctions_message_cause", "CVSDKUiErrorFunctions", sizeof(CVSDKUiErrorFunctions),
     initUiErrorWithMessage, CVSDKUiError_class, false},
    TABLE_CASE(CVSDKUiErrorValidator, CVSDKUiErrorValidator_protocol, true),
};

/* A complete table of the case's kind: every function present; `size` as the case says. */
static void fillTable(AnyTable *table, const TableCase *t, size_t size, int *destroyed) {
  memset(table, 0, sizeof *table);
  table->head.size = size;
  table->head.context = destroyed;
  table->head.destroy = countDestroy;
  const size_t known = (t->tableSize - sizeof(TableHead)) / sizeof(AnyFunction);
  for (size_t i = 0; t->hasFunctions && i < known; ++i) table->members[i] = neverCalled;
  if (strcmp(t->table, "CVSDKCorvantaDatabaseFunctions") == 0) table->members[0] = (AnyFunction)answerQueries;
  /* What a newer header's longer table would hold after the members this library knows. */
  table->members[known] = table->members[known + 1] = neverCalled;
}

/* ---- the failure handler: what the last refusal said ------------------------------------------ */

static int failures;
static char failedMember[128];
static char failureMessage[256];
static void recordFailure(void *context, const char *member, CVSDKObject *error) {
  (void)context;
  ++failures;
  snprintf(failedMember, sizeof failedMember, "%s", member);
  const char *message = CVSDKThrowable_message(error);
  snprintf(failureMessage, sizeof failureMessage, "%s", message ? message : "(no message)");
}

typedef enum { REFUSED, ACCEPTED } Verdict;
typedef struct SizeCase {
  const char *what;
  Verdict verdict;
  size_t (*size)(size_t known);
} SizeCase;

static size_t zero(size_t known) { (void)known; return 0; }
static size_t onlyTheSize(size_t known) { (void)known; return sizeof(size_t); }
static size_t oneMemberShort(size_t known) { return known - sizeof(void *); }
static size_t oneByteShort(size_t known) { return known - 1; }
static size_t exact(size_t known) { return known; }
static size_t twoMembersMore(size_t known) { return known + 2 * sizeof(void *); }
static size_t largest(size_t known) { (void)known; return SIZE_MAX; }

static const SizeCase sizes[] = {
    {"size not set", REFUSED, zero},
    {"only the size field", REFUSED, onlyTheSize},
    {"an older header's table, one member short", REFUSED, oneMemberShort},
    {"one byte short", REFUSED, oneByteShort},
    {"this header's table", ACCEPTED, exact},
    {"a newer header's table, two members more", ACCEPTED, twoMembersMore},
    /* Read only as far as the library knows, never as far as the size says. */
    {"the largest size", ACCEPTED, largest},
};

static void checkCase(const TableCase *t, const SizeCase *s) {
  const size_t size = s->size(t->tableSize);
  int destroyed = 0;
  AnyTable table;
  fillTable(&table, t, size, &destroyed);
  failures = 0;
  failedMember[0] = failureMessage[0] = '\0';

  CVSDKObject *object = t->init(&table);
  if (s->verdict == REFUSED) {
    char expected[256];
    snprintf(expected, sizeof expected, "%s.size is %zu, not at least %zu: set it to sizeof(%s)", t->table, size,
             t->tableSize, t->table);
    if (object != NULL || failures != 1 || strcmp(failedMember, t->member) != 0 ||
        strcmp(failureMessage, expected) != 0 || destroyed != 0) {
      ++c_check_failures;
      fprintf(stderr, "%s, %s (size %zu): object %p, %d failure(s) from \"%s\": \"%s\", destroyed %d; expected NULL, "
              "one failure from \"%s\": \"%s\", not destroyed\n",
              t->member, s->what, size, (void *)object, failures, failedMember, failureMessage, destroyed, t->member,
              expected);
    }
    CVSDKBase_release(object);
    return;
  }
  const bool ofItsKind =
      object && (CVSDKBase_conformsToProtocol(object, t->kind()) || CVSDKBase_isKindOfClass(object, t->kind()));
  CVSDKBase_release(object);
  if (!ofItsKind || failures != 0 || destroyed != 1) {
    ++c_check_failures;
    fprintf(stderr, "%s, %s (size %zu): object %p of its kind %d, %d failure(s) (\"%s\"), destroyed %d; expected "
            "the object, no failure, destroyed once when released\n",
            t->member, s->what, size, (void *)object, ofItsKind, failures, failureMessage, destroyed);
  }
}

static void everyInitAppliesTheSizeRule(void) {
  CVSDKBase_setFailureHandler_context(recordFailure, NULL);
  for (size_t t = 0; t < sizeof tables / sizeof tables[0]; ++t) {
    for (size_t s = 0; s < sizeof sizes / sizeof sizes[0]; ++s) checkCase(&tables[t], &sizes[s]);
  }
  CVSDKBase_setFailureHandler_context(NULL, NULL);
}

/* NULL for the table stays a failure of its own, not a size error. */
static void aMissingTableIsNotASizeError(void) {
  CVSDKBase_setFailureHandler_context(recordFailure, NULL);
  failures = 0;
  CHECK(CVSDKFlow_initWithFunctions(NULL) == NULL);
  CHECK(failures == 1);
  CHECK_TEXT(failureMessage, "Required parameter is NULL: functions");
  CVSDKBase_setFailureHandler_context(NULL, NULL);
}

/* The database table is the one whose init asks the host at once: it answers these queries,
 * over a driver of the host's own that the test never runs. */
static int driverDestroyed; /* the driver goes with the queries, at the end */
static void makeQueries(void) {
  AnyTable driverTable;
  fillTable(&driverTable, &(TableCase)TABLE_CASE(CVSDKSqlDriver, CVSDKSqlDriver_protocol, true),
            sizeof(CVSDKSqlDriverFunctions), &driverDestroyed);
  CVSDKObject *driver = CVSDKSqlDriver_initWithFunctions((const void *)&driverTable);
  CVSDKObject *typeAdapter = CVSDKTypeColumnAdapter_init();
  CVSDKObject *adapter = CVSDKProfileAdapter_initWithTypeAdapter(typeAdapter);
  queries = CVSDKCorvantaDatabaseQueries_initWithDriver_ProfileAdapter(driver, adapter);
  CHECK(queries != NULL);
  CVSDKBase_release(adapter);
  CVSDKBase_release(typeAdapter);
  CVSDKBase_release(driver);
}

int main(void) {
  makeQueries();
  RUN(everyInitAppliesTheSizeRule);
  RUN(aMissingTableIsNotASizeError);
  CVSDKBase_release(queries);
  CHECK(driverDestroyed == 1);
  return c_check_result();
}

/* The sample host: a C program that uses CorvantaSDK only through CVSDK.h. It shows the result
 * wrapper, errors going out and coming back, a stream collected with a collector of its own,
 * form validation, the records and their JSON, the settings and profile stores, and the
 * start-up; it exits 0 only when everything it checks works. */
#define _XOPEN_SOURCE 700 /* mkdtemp, setenv, nftw */
#include <CVSDK/CVSDK.h>

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <threads.h>

static int failedChecks = 0;

static void check(bool ok, const char *what) {
  printf("  [%s] %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failedChecks;
}

/* Members without an error channel report here instead of ending the process. */
static int reportedFailures = 0;
static void onFailure(void *context, const char *member, CVSDKObject *error) {
  (void)context;
  ++reportedFailures;
  printf("  (failure handler) %s: %s\n", member, CVSDKBase_description(error));
}

static void showResultStates(void) {
  printf("Result wrapper\n");
  CVSDKObject *companion = CVSDKResultStateCompanion_shared();
  CVSDKObject *token = CVSDKString_initWithUTF8String("id-token-123");
  CVSDKObject *success = CVSDKResultStateCompanion_successData(companion, token);
  CVSDKObject *error = CVSDKIllegalStateException_initWithMessage("No user is signed in");
  CVSDKObject *failure = CVSDKResultStateCompanion_failureException(companion, error);

  printf("  %s\n  %s\n", CVSDKBase_description(success), CVSDKBase_description(failure));
  check(CVSDKResultState_isSuccess(success) && CVSDKResultState_getOrNull(success) == token,
        "a success holds its data");
  check(CVSDKResultState_isFailure(failure) && CVSDKResultState_exceptionOrNull(failure) == error,
        "a failure holds its error object");
  CVSDKObject *same = CVSDKResultStateSuccess_initWithData(token);
  check(CVSDKBase_isEqual(success, same) && CVSDKBase_hash(success) == CVSDKBase_hash(same),
        "records with equal data are equal");

  CVSDKBase_release(same);
  CVSDKBase_release(failure);
  CVSDKBase_release(error);
  CVSDKBase_release(success);
  CVSDKBase_release(token);
}

static void showErrors(void) {
  printf("Errors\n");
  CVSDKObject *exception = CVSDKException_initWithMessage("The backend did not answer");
  CVSDKObject *error = CVSDKThrowable_asError(exception);
  printf("  %s\n", CVSDKBase_description(error));
  check(strcmp(CVSDKError_domain(error), CVSDKErrorDomain) == 0 && CVSDKError_code(error) == 0,
        "the library's domain and code 0");
  check(strcmp(CVSDKError_localizedDescription(error), "The backend did not answer") == 0,
        "the message is the localized description");
  check(CVSDKError_sdkException(error) == exception, "sdkException answers the error object");

  /* Handed back in, a library error is the very object that went out. */
  CVSDKObject *failure = CVSDKResultStateFailure_initWithException(error);
  check(CVSDKResultStateFailure_exception(failure) == exception, "a library error comes back as itself");

  /* The host's own error becomes an exception carrying its description. */
  CVSDKObject *info = CVSDKMutableDictionary_init();
  CVSDKObject *text = CVSDKString_initWithUTF8String("The host gave up");
  CVSDKMutableDictionary_setObject_forTextKey(info, text, CVSDKLocalizedDescriptionKey);
  CVSDKObject *hostError = CVSDKError_initWithDomain_code_userInfo("SampleHost", 1, info);
  CVSDKObject *hostFailure = CVSDKResultStateFailure_initWithException(hostError);
  CVSDKObject *taken = CVSDKResultStateFailure_exception(hostFailure);
  printf("  %s\n", CVSDKBase_description(taken));
  check(CVSDKBase_isKindOfClass(taken, CVSDKException_class()) &&
            strcmp(CVSDKThrowable_message(taken), "The host gave up") == 0,
        "the host's error is an exception with its description");

  /* A NULL where a value is required fails that call, and the process goes on. */
  int before = reportedFailures;
  check(CVSDKString_initWithUTF8String(NULL) == NULL && reportedFailures == before + 1,
        "a missing value is reported to the failure handler");

  CVSDKObject *objects[] = {hostFailure, hostError, text, info, failure, error, exception};
  for (size_t i = 0; i < sizeof objects / sizeof objects[0]; ++i) CVSDKBase_release(objects[i]);
}

/* A stream of the host's own: it emits the names it holds, each after the previous was taken. */
typedef struct {
  const char **names;
  int count;
  CVSDKObject *collector;
  CVSDKObject *end;
  int next;
} Names;

static void emitNext(Names *names);

static void taken(void *context, CVSDKObject *error) {
  Names *names = context;
  if (error) { /* the collector stopped the collection: end the stream with its error */
    CVSDKBlock_invokeWithError(names->end, error);
    return;
  }
  emitNext(names);
}

static void emitNext(Names *names) {
  if (names->next == names->count) {
    CVSDKBlock_invokeWithError(names->end, NULL);
    return;
  }
  CVSDKObject *name = CVSDKString_initWithUTF8String(names->names[names->next++]);
  CVSDKFlowCollector_emitValue_completionHandler(names->collector, name, taken, names);
  CVSDKBase_release(name);
}

static void collectNames(void *context, CVSDKObject *collector, CVSDKObject *end) {
  Names *names = context;
  names->collector = CVSDKBase_retain(collector);
  names->end = CVSDKBase_retain(end);
  emitNext(names);
}

/* A collector of the host's own: prints each item and stops at "stop". */
typedef struct {
  int items;
  CVSDKObject *stop;
} Printer;

static void printItem(void *context, CVSDKObject *value, CVSDKObject *completion) {
  Printer *printer = context;
  ++printer->items;
  const char *text = CVSDKString_UTF8String(value);
  printf("  item: %s\n", text);
  CVSDKBlock_invokeWithError(completion, strcmp(text, "stop") == 0 ? printer->stop : NULL);
}

typedef struct {
  int calls;
  CVSDKObject *error;
} Completion;

static void collected(void *context, CVSDKObject *error) {
  Completion *completion = context;
  ++completion->calls;
  completion->error = CVSDKBase_retain(error);
}

static void showStreams(void) {
  printf("Streams\n");
  const char *list[] = {"first", "second", "stop", "never"};
  Names names = {list, 4, NULL, NULL, 0};
  CVSDKFlowFunctions flowFunctions = {&names, NULL, collectNames};
  CVSDKObject *flow = CVSDKFlow_initWithFunctions(&flowFunctions);

  Printer printer = {0, CVSDKError_initWithDomain_code_userInfo("SampleHost", 2, NULL)};
  CVSDKFlowCollectorFunctions collectorFunctions = {&printer, NULL, printItem};
  CVSDKObject *collector = CVSDKFlowCollector_initWithFunctions(&collectorFunctions);

  Completion completion = {0, NULL};
  CVSDKFlow_collectCollector_completionHandler(flow, collector, collected, &completion);
  /* Everything here answers at once, so the collection has ended when the call returns. */
  check(completion.calls == 1, "the completion handler ran once, before the call returned");
  check(printer.items == 3, "no item after the collector answered with an error");
  check(completion.error == printer.stop, "the collection ended with the collector's own error");

  CVSDKBase_release(completion.error);
  CVSDKBase_release(names.end);
  CVSDKBase_release(names.collector);
  CVSDKBase_release(collector);
  CVSDKBase_release(printer.stop);
  CVSDKBase_release(flow);
}

/* ---- Form validation ---------------------------------------------------------------------- */

typedef struct {
  const char *input;
  CVSDKObject *validator;                /* owned */
  const CVSDKClass *(*failingRule)(void); /* NULL: the input is valid */
} FormField;

static void showValidation(void) {
  printf("Form validation\n");
  FormField fields[] = {
      {"e-mail \" me@mail \"", CVSDKEmailValidator_initWithEmail(" me@mail "), CVSDKInvalidEmailError_class},
      {"password \"abcdefgh\"", CVSDKPasswordValidator_initWithPassword("abcdefgh"),
       CVSDKAllowedCharactersError_class},
      {"password \"Abcde1!\"", CVSDKPasswordValidator_initWithPassword("Abcde1!"),
       CVSDKMinimumSizeFieldError_class},
      {"a confirmation that differs",
       CVSDKSamePasswordValidator_initWithOriginalValue_password("Abcde1!x", "Abcde1!y"), CVSDKSameValueError_class},
      {"an empty name", CVSDKNameValidator_initWithName(""), CVSDKEmptyValueError_class},
      {"e-mail \"me@mail.example\"", CVSDKEmailValidator_initWithEmail("me@mail.example"), NULL},
      {"password \"Abcde1!x\"", CVSDKPasswordValidator_initWithPassword("Abcde1!x"), NULL},
  };
  for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
    const FormField *field = &fields[i];
    CVSDKObject *error = NULL;
    bool valid = CVSDKUiErrorValidator_validateAndReturnError(field->validator, &error);
    char what[160];
    if (!field->failingRule) {
      snprintf(what, sizeof what, "%s passes", field->input);
      check(valid && error == NULL, what);
    } else {
      /* The failing rule travels inside the error. */
      CVSDKObject *rule = error ? CVSDKError_sdkException(error) : NULL;
      if (rule) printf("  %s: %s\n", CVSDKClass_name(CVSDKBase_getClass(rule)), CVSDKBase_description(rule));
      snprintf(what, sizeof what, "%s fails with %s", field->input, CVSDKClass_name(field->failingRule()));
      check(!valid && rule && CVSDKBase_isKindOfClass(rule, field->failingRule()), what);
    }
    CVSDKBase_release(error);
    CVSDKBase_release(field->validator);
  }
}

/* ---- Records and JSON ------------------------------------------------------------------------ */

static void showRecords(void) {
  printf("Records and JSON\n");
  CVSDKObject *id = CVSDKInt_numberWithInt(7);
  CVSDKObject *user = CVSDKUser_initWithEmail_enableNotifications_id_name_profilePicture_pushId_userType(
      "ann@example.com", true, id, "Ann", "ann.png", NULL, CVSDKRemoteType_premium());
  CVSDKObject *body = CVSDKErrorResponse_initWithCode_message(404, "User not found");

  struct {
    CVSDKObject *record;
    CVSDKObject *serializer; /* lent, lives for the process */
  } records[] = {
      {user, CVSDKUserCompanion_serializer(CVSDKUser_companion())},
      {body, CVSDKErrorResponseCompanion_serializer(CVSDKErrorResponse_companion())},
  };
  for (size_t i = 0; i < sizeof records / sizeof records[0]; ++i) {
    CVSDKObject *error = NULL;
    CVSDKObject *json = CVSDKSerializer_encodeToStringValue_error(records[i].serializer, records[i].record, &error);
    CVSDKObject *decoded =
        json ? CVSDKSerializer_decodeFromStringText_error(records[i].serializer, CVSDKString_UTF8String(json), &error)
             : NULL;
    printf("  %s\n  %s\n", CVSDKBase_description(records[i].record), CVSDKString_UTF8String(json));
    char what[160];
    snprintf(what, sizeof what, "%s comes back equal from its JSON",
             CVSDKClass_name(CVSDKBase_getClass(records[i].record)));
    check(error == NULL && CVSDKBase_isEqual(decoded, records[i].record) &&
              CVSDKBase_hash(decoded) == CVSDKBase_hash(records[i].record),
          what);
    CVSDKBase_release(decoded);
    CVSDKBase_release(json);
    CVSDKBase_release(error);
  }
  check(strcmp(CVSDKBase_description(body), "ErrorResponse(code=404, message=User not found)") == 0,
        "a record's text form names its type and every field");

  /* A body without its required "message" does not read: the error says what is missing. */
  CVSDKObject *error = NULL;
  CVSDKObject *missing = CVSDKSerializer_decodeFromStringText_error(records[1].serializer, "{\"code\": 500}", &error);
  if (error) printf("  %s\n", CVSDKError_localizedDescription(error));
  check(missing == NULL && error && strstr(CVSDKError_localizedDescription(error), "message") != NULL,
        "a body without \"message\" is refused with a decoding error");

  CVSDKBase_release(missing);
  CVSDKBase_release(error);
  CVSDKBase_release(body);
  CVSDKBase_release(user);
  CVSDKBase_release(id);
}

/* ---- Settings and the profile cache --------------------------------------------------------- */

/* The stores answer on their own threads: the sample waits for each answer. */
typedef struct {
  mtx_t mutex;
  cnd_t answered;
  bool done;
  CVSDKObject *error; /* retained */
} Waiter;

static void waiterInit(Waiter *w) {
  mtx_init(&w->mutex, mtx_plain);
  cnd_init(&w->answered);
  w->done = false;
  w->error = NULL;
}
static void waiterFree(Waiter *w) {
  CVSDKBase_release(w->error);
  cnd_destroy(&w->answered);
  mtx_destroy(&w->mutex);
}
static void answerWaiter(void *context, CVSDKObject *error) {
  Waiter *w = context;
  mtx_lock(&w->mutex);
  w->error = CVSDKBase_retain(error);
  w->done = true;
  cnd_signal(&w->answered);
  mtx_unlock(&w->mutex);
}
static void answerWaiterWithResult(void *context, CVSDKObject *result, CVSDKObject *error) {
  (void)result;
  answerWaiter(context, error);
}
static void waitFor(Waiter *w) {
  mtx_lock(&w->mutex);
  while (!w->done) cnd_wait(&w->answered, &w->mutex);
  mtx_unlock(&w->mutex);
}

/* The edit that stores the settings under their three keys. */
static CVSDKObject *storeSettings(void *context, CVSDKObject *const *arguments, size_t count) {
  CVSDKObject *settings = context;
  CVSDKObject *content = count == 1 ? arguments[0] : NULL;
  CVSDKObject *isFirstTime = CVSDKBoolean_numberWithBool(CVSDKAppInfo_isFirstTime(settings));
  const char *tokenText = CVSDKAppInfo_token(settings);
  CVSDKObject *token = tokenText ? CVSDKString_initWithUTF8String(tokenText) : NULL;
  CVSDKObject *type = CVSDKString_initWithUTF8String(CVSDKEnum_name(CVSDKAppInfo_localType(settings)));
  CVSDKMutableDictionary_setObject_forTextKey(content, isFirstTime, "isFirstTime");
  if (token) CVSDKMutableDictionary_setObject_forTextKey(content, token, "token"); /* absent: keep the stored one */
  CVSDKMutableDictionary_setObject_forTextKey(content, type, "type");
  CVSDKBase_release(type);
  CVSDKBase_release(token);
  CVSDKBase_release(isFirstTime);
  return CVSDKBase_retain(content);
}

/* A collector of the sample's own: keeps the first item of a stream, then stops it. */
typedef struct {
  CVSDKObject *first; /* retained */
  CVSDKObject *stop;
} FirstItem;

static void keepFirst(void *context, CVSDKObject *value, CVSDKObject *completion) {
  FirstItem *item = context;
  if (!item->first) item->first = CVSDKBase_retain(value);
  CVSDKBlock_invokeWithError(completion, item->stop);
}

static CVSDKObject *firstItemOf(CVSDKObject *flow) {
  FirstItem item = {NULL, CVSDKError_initWithDomain_code_userInfo("SampleHost", 3, NULL)};
  CVSDKFlowCollectorFunctions functions = {&item, NULL, keepFirst};
  CVSDKObject *collector = CVSDKFlowCollector_initWithFunctions(&functions);
  Waiter collected;
  waiterInit(&collected);
  CVSDKFlow_collectCollector_completionHandler(flow, collector, answerWaiter, &collected);
  waitFor(&collected);
  check(collected.error == item.stop, "the content stream stopped at the sample's answer");
  waiterFree(&collected);
  CVSDKBase_release(collector);
  CVSDKBase_release(item.stop);
  return item.first;
}

static CVSDKObject *localTypeNamed(const char *name) {
  CVSDKObject *entries = CVSDKLocalType_entries();
  for (size_t i = 0; i < CVSDKList_count(entries); ++i) {
    CVSDKObject *entry = CVSDKList_objectAtIndex(entries, i);
    if (name && strcmp(CVSDKEnum_name(entry), name) == 0) return entry;
  }
  return NULL;
}

static void showSettings(const char *directory) {
  printf("Settings\n");
  CVSDKObject *store = CVSDKDataStoreSetup_iOSFunctions_createDataStore();
  CVSDKObject *saved =
      CVSDKAppInfo_initWithIsFirstTime_token_localType(false, "id-token-123", CVSDKLocalType_premium());
  CVSDKObject *edit = CVSDKFunction_initWithBody_context_destroy(storeSettings, saved, NULL);
  Waiter written;
  waiterInit(&written);
  CVSDKPreferencesStore_updateDataTransform_completionHandler(store, edit, answerWaiterWithResult, &written);
  waitFor(&written);
  check(written.error == NULL, "the settings were saved");
  waiterFree(&written);

  char path[512];
  snprintf(path, sizeof path, "%s/corvanta.preferences_pb", directory);
  FILE *file = fopen(path, "rb");
  check(file != NULL, "the settings file is in the chosen documents directory");
  if (file) fclose(file);

  CVSDKObject *content = firstItemOf(CVSDKPreferencesStore_data(store));
  CVSDKObject *read = NULL;
  if (content) {
    CVSDKObject *type = CVSDKMutableDictionary_objectForTextKey(content, "type");
    read = CVSDKAppInfo_initWithIsFirstTime_token_localType(
        CVSDKNumber_boolValue(CVSDKMutableDictionary_objectForTextKey(content, "isFirstTime")),
        CVSDKString_UTF8String(CVSDKMutableDictionary_objectForTextKey(content, "token")),
        localTypeNamed(CVSDKString_UTF8String(type)));
  }
  printf("  read back: %s\n", CVSDKBase_description(read));
  check(CVSDKBase_isEqual(read, saved), "the settings read back equal those saved");

  CVSDKBase_release(read);
  CVSDKBase_release(content);
  CVSDKBase_release(edit);
  CVSDKBase_release(saved);
  CVSDKBase_release(store);
}

static void showProfileCache(void) {
  printf("Profile cache\n");
  CVSDKObject *factory = CVSDKDatabaseDriverFactory_init();
  CVSDKObject *driver = CVSDKDatabaseDriverFactory_createDriver(factory);
  CVSDKObject *typeAdapter = CVSDKTypeColumnAdapter_init();
  CVSDKObject *adapter = CVSDKProfileAdapter_initWithTypeAdapter(typeAdapter);
  CVSDKObject *database = CVSDKCorvantaDatabaseCompanion_invokeDriver_ProfileAdapter(
      CVSDKCorvantaDatabaseCompanion_shared(), driver, adapter);
  CVSDKObject *queries = CVSDKCorvantaDatabase_corvantaDatabaseQueries(database);

  CVSDKObject *profile = CVSDKProfile_initWithEmail_name_notificationsEnabled_profilePicture_pushId_type(
      "ann@example.com", "Ann", true, "ann.png", NULL, CVSDKLocalType_premium());
  CVSDKCorvantaDatabaseQueries_insertProfileEmail_name_notificationsEnabled_profilePicture_pushId_type(
      queries, CVSDKProfile_email(profile), CVSDKProfile_name(profile), CVSDKProfile_notificationsEnabled(profile),
      CVSDKProfile_profilePicture(profile), CVSDKProfile_pushId(profile), CVSDKProfile_type(profile));
  CVSDKObject *query = CVSDKCorvantaDatabaseQueries_getProfileSingle(queries);
  CVSDKObject *row = CVSDKExecutableQuery_executeAsOneOrNull(query);
  printf("  %s\n", CVSDKBase_description(row));
  check(CVSDKBase_isEqual(row, profile), "the profile row reads back as written");

  /* A second row with the same e-mail breaks the table's key: reported, and nothing changes. */
  int before = reportedFailures;
  CVSDKCorvantaDatabaseQueries_insertProfileEmail_name_notificationsEnabled_profilePicture_pushId_type(
      queries, "ann@example.com", "Other", false, NULL, NULL, CVSDKLocalType_regular());
  CVSDKObject *rows = CVSDKExecutableQuery_executeAsList(query);
  check(reportedFailures == before + 1 && CVSDKList_count(rows) == 1,
        "a duplicate row is reported to the failure handler and not stored");

  CVSDKObject *objects[] = {rows, row, query, profile, database, adapter, typeAdapter, driver, factory};
  for (size_t i = 0; i < sizeof objects / sizeof objects[0]; ++i) CVSDKBase_release(objects[i]);
}

/* ---- Start-up -------------------------------------------------------------------------------- */

static void showStartUp(void) {
  printf("Start-up\n");
  CVSDKObject *setup = CVSDKSetupDi_shared();
  int before = reportedFailures;
  CVSDKSetupDi_doInitContainer(setup);
  CVSDKObject *container = CVSDKSetupDi_getContainer(setup);
  check(reportedFailures == before && container != NULL, "the first start gives the container");

  CVSDKSetupDi_doInitContainer(setup);
  check(reportedFailures == before + 1, "a second start is reported to the failure handler");
  check(CVSDKSetupDi_getContainer(setup) == container, "the process goes on with the same container");
}

static int removeEntry(const char *path, const struct stat *status, int kind, struct FTW *walk) {
  (void)status;
  (void)kind;
  (void)walk;
  return remove(path);
}

int main(void) {
  CVSDKBase_setFailureHandler_context(onFailure, NULL);

  /* The library keeps its files in the user's documents and data directories: point both at a
   * scratch directory before the library first looks them up. */
  char scratch[] = "/tmp/corvanta-sample-XXXXXX";
  if (!mkdtemp(scratch)) {
    perror("sample host: mkdtemp");
    return 1;
  }
  setenv("XDG_DOCUMENTS_DIR", scratch, 1);
  setenv("XDG_DATA_HOME", scratch, 1);

  showResultStates();
  showErrors();
  showStreams();
  showValidation();
  showRecords();
  showSettings(scratch);
  showProfileCache();
  showStartUp();

  if (nftw(scratch, removeEntry, 16, FTW_DEPTH | FTW_PHYS) != 0) {
    perror("sample host: removing the scratch directory");
  }
  if (failedChecks) {
    printf("sample host: %d check(s) failed\n", failedChecks);
    return 1;
  }
  printf("sample host: all checks passed\n");
  return 0;
}

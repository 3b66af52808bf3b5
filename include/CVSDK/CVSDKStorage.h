/* The two local stores: the SQL profile cache (CVSDKProfile, its adapters, the database, its
 * queries and transactions, the driver factory) and the preferences store (CVSDKDataStoreApi,
 * the store set-up functions and CVSDKPreferencesStore).
 *
 * Statements without an error channel (insertProfile..., updateProfile..., deleteProfile...,
 * execute...) report a failure (a constraint violated, a full disk, a damaged file, a NULL
 * required text) to the failure handler and change nothing. Query objects run nothing until
 * executed. */
#ifndef CVSDK_STORAGE_H
#define CVSDK_STORAGE_H

#include "CVSDKBase.h"
#include "CVSDKBlocks.h"

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

/* ---- CVSDKProfile: one row of the profile cache ------------------------------------------- */
CVSDK_EXPORT const CVSDKClass *CVSDKProfile_class(void);
/* `email` and `type` (a CVSDKLocalType) are required. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKProfile_initWithEmail_name_notificationsEnabled_profilePicture_pushId_type(
    const char *email, const char *CVSDK_NULLABLE name, bool notificationsEnabled, const char *CVSDK_NULLABLE profilePicture, const char *CVSDK_NULLABLE pushId,
    CVSDKObject *type);
CVSDK_EXPORT CVSDKObject *CVSDKProfile_doCopyEmail_name_notificationsEnabled_profilePicture_pushId_type(
    CVSDKObject *self, const char *email, const char *CVSDK_NULLABLE name, bool notificationsEnabled, const char *CVSDK_NULLABLE profilePicture,
    const char *CVSDK_NULLABLE pushId, CVSDKObject *type);
CVSDK_EXPORT const char *CVSDKProfile_email(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDK_NULLABLE CVSDKProfile_name(CVSDKObject *self);
CVSDK_EXPORT bool CVSDKProfile_notificationsEnabled(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDK_NULLABLE CVSDKProfile_profilePicture(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDK_NULLABLE CVSDKProfile_pushId(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDKProfile_type(CVSDKObject *self);
/* The mapper methods: an owned CVSDKUserResponse / CVSDKUserUi. */
CVSDK_EXPORT CVSDKObject *CVSDKProfile_toUserRemote(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDKProfile_toUserUiIsEmailVerified(CVSDKObject *self, bool isEmailVerified);

/* ---- column adapters -------------------------------------------------------------------------- */
CVSDK_EXPORT const CVSDKClass *CVSDKColumnAdapter_protocol(void);
CVSDK_EXPORT const CVSDKClass *CVSDKTypeColumnAdapter_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKTypeColumnAdapter_init(void);
/* A CVSDKString holding "REGULAR" or "PREMIUM" -> the CVSDKLocalType entry (lent, immortal);
 * any other text fails ("Invalid enum value name: " + the text). */
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKTypeColumnAdapter_decodeDatabaseValue(CVSDKObject *self, CVSDKObject *databaseValue);
/* A CVSDKLocalType -> its name as an owned CVSDKString. */
CVSDK_EXPORT CVSDKObject *CVSDKTypeColumnAdapter_encodeValue(CVSDKObject *self, CVSDKObject *value);

CVSDK_EXPORT const CVSDKClass *CVSDKProfileAdapter_class(void);
/* A column adapter of the host's own, between CVSDKLocalType and the stored text: the library calls
 * `decodeDatabaseValue` with the stored CVSDKString (lent) and takes its answer, an owned
 * CVSDKLocalType; `encodeValue` with a CVSDKLocalType (lent), answering an owned CVSDKString.
 * NULL or another kind of answer fails the library's read or write. */
typedef struct CVSDKColumnAdapterFunctions {
  size_t size; /* sizeof(CVSDKColumnAdapterFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  CVSDKObject *CVSDK_NONNULL (*CVSDK_NONNULL decodeDatabaseValue)(void *CVSDK_NULLABLE context, CVSDKObject *databaseValue);
  CVSDKObject *CVSDK_NONNULL (*CVSDK_NONNULL encodeValue)(void *CVSDK_NULLABLE context, CVSDKObject *value);
} CVSDKColumnAdapterFunctions;
CVSDK_EXPORT CVSDKObject *CVSDKColumnAdapter_initWithFunctions(const CVSDKColumnAdapterFunctions *functions);

/* `typeAdapter` adopts CVSDKColumnAdapter: a CVSDKTypeColumnAdapter or one of the host's own. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKProfileAdapter_initWithTypeAdapter(CVSDKObject *typeAdapter);
CVSDK_EXPORT CVSDKObject *CVSDKProfileAdapter_typeAdapter(CVSDKObject *self);

/* ---- driver and schema ---------------------------------------------------------------------- */
CVSDK_EXPORT const CVSDKClass *CVSDKSqlDriver_protocol(void);
/* A driver of the host's own, for the statements and the database (CVSDKCorvantaDatabaseQueries,
 * CVSDKCorvantaDatabaseCompanion). `identifier` is the statement's fixed CVSDKInt, or NULL for one
 * run only; `binders`, when not NULL, is a CVSDKFunction to call with a CVSDKSqlPreparedStatement
 * of the host's (CVSDKSqlPreparedStatement_initWithFunctions) before running; `mapper` a
 * CVSDKFunction to call once with a CVSDKSqlCursor of the host's over the rows. Both are lent
 * until the function returns. A failure sets `*error` to an owned error (a CVSDKError or
 * CVSDKThrowable); `beginTransaction` and `endTransactionCommit` answer NULL or an owned error.
 * The library keeps the levels of nested transactions on each thread and asks the host to begin
 * and end only the outermost one, with `commit` true when every level succeeded. Listeners are
 * CVSDKQueryListener objects (one handle per listener; tell one with
 * CVSDKQueryListener_queryResultsChanged); `queryKeys` is a CVSDKList of CVSDKString. */
typedef struct CVSDKSqlDriverFunctions {
  size_t size; /* sizeof(CVSDKSqlDriverFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  int64_t (*executeIdentifier_sql_parameters_binders_error)(void *CVSDK_NULLABLE context, CVSDKObject *CVSDK_NULLABLE identifier, const char *sql,
                                                            int32_t parameters, CVSDKObject *CVSDK_NULLABLE binders,
                                                            CVSDKObject *CVSDK_NULLABLE *CVSDK_NULLABLE error);
  void (*executeQueryIdentifier_sql_mapper_parameters_binders_error)(void *CVSDK_NULLABLE context, CVSDKObject *CVSDK_NULLABLE identifier,
                                                                     const char *sql, CVSDKObject *mapper,
                                                                     int32_t parameters, CVSDKObject *CVSDK_NULLABLE binders,
                                                                     CVSDKObject *CVSDK_NULLABLE *CVSDK_NULLABLE error);
  CVSDKObject *CVSDK_NULLABLE (*CVSDK_NONNULL beginTransaction)(void *CVSDK_NULLABLE context);
  CVSDKObject *CVSDK_NULLABLE (*CVSDK_NONNULL endTransactionCommit)(void *CVSDK_NULLABLE context, bool commit);
  void (*addListenerQueryKeys_listener)(void *CVSDK_NULLABLE context, CVSDKObject *queryKeys, CVSDKObject *listener);
  void (*removeListenerQueryKeys_listener)(void *CVSDK_NULLABLE context, CVSDKObject *queryKeys, CVSDKObject *listener);
  void (*notifyListenersQueryKeys)(void *CVSDK_NULLABLE context, CVSDKObject *queryKeys);
} CVSDKSqlDriverFunctions;
CVSDK_EXPORT CVSDKObject *CVSDKSqlDriver_initWithFunctions(const CVSDKSqlDriverFunctions *functions);

/* A statement of the host's driver: the library binds parameter `index` (0-based); a NULL value
 * binds SQL NULL. Values are a CVSDKLong, a CVSDKDouble, a CVSDKList of CVSDKUByte (lent). */
typedef struct CVSDKSqlPreparedStatementFunctions {
  size_t size; /* sizeof(CVSDKSqlPreparedStatementFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  void (*bindStringIndex_value)(void *CVSDK_NULLABLE context, int32_t index, const char *CVSDK_NULLABLE value);
  void (*bindLongIndex_value)(void *CVSDK_NULLABLE context, int32_t index, CVSDKObject *CVSDK_NULLABLE value);
  void (*bindDoubleIndex_value)(void *CVSDK_NULLABLE context, int32_t index, CVSDKObject *CVSDK_NULLABLE value);
  void (*bindBytesIndex_value)(void *CVSDK_NULLABLE context, int32_t index, CVSDKObject *CVSDK_NULLABLE value);
} CVSDKSqlPreparedStatementFunctions;
CVSDK_EXPORT const CVSDKClass *CVSDKSqlPreparedStatement_protocol(void);
CVSDK_EXPORT CVSDKObject *CVSDKSqlPreparedStatement_initWithFunctions(
    const CVSDKSqlPreparedStatementFunctions *functions);

/* A cursor of the host's driver: `next` moves to the next row (false when there is none); the
 * getters answer column `index` (0-based) of the row as an owned CVSDKString, CVSDKLong,
 * CVSDKDouble or CVSDKList of CVSDKUByte, or NULL for SQL NULL. */
typedef struct CVSDKSqlCursorFunctions {
  size_t size; /* sizeof(CVSDKSqlCursorFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  bool (*next)(void *CVSDK_NULLABLE context);
  CVSDKObject *CVSDK_NULLABLE (*CVSDK_NONNULL getStringIndex)(void *CVSDK_NULLABLE context, int32_t index);
  CVSDKObject *CVSDK_NULLABLE (*CVSDK_NONNULL getLongIndex)(void *CVSDK_NULLABLE context, int32_t index);
  CVSDKObject *CVSDK_NULLABLE (*CVSDK_NONNULL getDoubleIndex)(void *CVSDK_NULLABLE context, int32_t index);
  CVSDKObject *CVSDK_NULLABLE (*CVSDK_NONNULL getBytesIndex)(void *CVSDK_NULLABLE context, int32_t index);
} CVSDKSqlCursorFunctions;
CVSDK_EXPORT const CVSDKClass *CVSDKSqlCursor_protocol(void);
CVSDK_EXPORT CVSDKObject *CVSDKSqlCursor_initWithFunctions(const CVSDKSqlCursorFunctions *functions);

CVSDK_EXPORT const CVSDKClass *CVSDKSqlSchema_protocol(void);
CVSDK_EXPORT int64_t CVSDKSqlSchema_version(CVSDKObject *self);
/* Creates / migrates the schema on `driver` (a CVSDKSqlDriver). */
CVSDK_EXPORT bool CVSDKSqlSchema_createDriver_error(CVSDKObject *self, CVSDKObject *driver, CVSDKObject *CVSDK_NULLABLE *CVSDK_NULLABLE error);
CVSDK_EXPORT bool CVSDKSqlSchema_migrateDriver_oldVersion_newVersion_error(CVSDKObject *self, CVSDKObject *driver,
                                                                          int64_t oldVersion, int64_t newVersion,
                                                                          CVSDKObject *CVSDK_NULLABLE *CVSDK_NULLABLE error);
/* A schema of the host's own. The driver is lent for the call; `createDriver` and
 * `migrateDriver_oldVersion_newVersion` answer NULL, or an owned error (a CVSDKError or
 * CVSDKThrowable) that the library raises. */
typedef struct CVSDKSqlSchemaFunctions {
  size_t size; /* sizeof(CVSDKSqlSchemaFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  int64_t (*version)(void *CVSDK_NULLABLE context);
  CVSDKObject *CVSDK_NULLABLE (*CVSDK_NONNULL createDriver)(void *CVSDK_NULLABLE context, CVSDKObject *driver);
  CVSDKObject *CVSDK_NULLABLE (*CVSDK_NONNULL migrateDriver_oldVersion_newVersion)(void *CVSDK_NULLABLE context, CVSDKObject *driver, int64_t oldVersion,
                                                      int64_t newVersion);
} CVSDKSqlSchemaFunctions;
CVSDK_EXPORT CVSDKObject *CVSDKSqlSchema_initWithFunctions(const CVSDKSqlSchemaFunctions *functions);

CVSDK_EXPORT const CVSDKClass *CVSDKDatabaseDriverFactory_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKDatabaseDriverFactory_init(void);
/* A new driver on "corvanta.db" in the Application Support directory (made now, owner-only)
 * under "databases"; the file is opened by the first statement. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKDatabaseDriverFactory_createDriver(CVSDKObject *self);

/* ---- transactions ----------------------------------------------------------------------------
 * `body` is a CVSDKFunction called once with one argument, the transaction (a CVSDKTransaction,
 * lent for the call). A nested call joins the enclosing transaction; with `noEnclosing` a call
 * inside another transaction fails ("Already in a transaction"). Listeners of the tables
 * written are told once, after the outermost commit. */
CVSDK_EXPORT const CVSDKClass *CVSDKSqlTransactions_protocol(void);
CVSDK_EXPORT const CVSDKClass *CVSDKSqlTransactionsImpl_class(void);
CVSDK_EXPORT void CVSDKSqlTransactions_transactionNoEnclosing_body(CVSDKObject *self, bool noEnclosing,
                                                                  CVSDKObject *body);
/* The body's answer (owned), or the value given to CVSDKTransaction_rollbackValue. */
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKSqlTransactions_transactionWithResultNoEnclosing_bodyWithReturn(
    CVSDKObject *self, bool noEnclosing, CVSDKObject *bodyWithReturn);
CVSDK_EXPORT const CVSDKClass *CVSDKTransaction_class(void);
/* `function` (a CVSDKFunction without arguments) runs after the outermost commit / rollback. */
CVSDK_EXPORT void CVSDKTransaction_afterCommit(CVSDKObject *transaction, CVSDKObject *function);
CVSDK_EXPORT void CVSDKTransaction_afterRollback(CVSDKObject *transaction, CVSDKObject *function);
/* Rolls the transaction back when the body returns (a C body cannot be unwound). With a value,
 * that value (retained) becomes the result of transactionWithResult. */
CVSDK_EXPORT void CVSDKTransaction_rollback(CVSDKObject *transaction);
CVSDK_EXPORT void CVSDKTransaction_rollbackValue(CVSDKObject *transaction, CVSDKObject *CVSDK_NULLABLE value);

/* ---- queries -------------------------------------------------------------------------------- */
CVSDK_EXPORT const CVSDKClass *CVSDKExecutableQuery_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKQuery_class(void);
/* Run the statement and map the rows. Owned answers: the one row (failing when there is none),
 * the row or NULL, a CVSDKList of the rows. */
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKExecutableQuery_executeAsOne(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKExecutableQuery_executeAsOneOrNull(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKExecutableQuery_executeAsList(CVSDKObject *self);
/* A listener of the host's own: queryResultsChanged runs on the thread that made the change. */
typedef struct CVSDKQueryListenerFunctions {
  size_t size; /* sizeof(CVSDKQueryListenerFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  void (*queryResultsChanged)(void *CVSDK_NULLABLE context);
} CVSDKQueryListenerFunctions;
CVSDK_EXPORT const CVSDKClass *CVSDKQueryListener_protocol(void);
CVSDK_EXPORT CVSDKObject *CVSDKQueryListener_initWithFunctions(const CVSDKQueryListenerFunctions *functions);
CVSDK_EXPORT void CVSDKQuery_addListenerListener(CVSDKObject *self, CVSDKObject *listener);
CVSDK_EXPORT void CVSDKQuery_removeListenerListener(CVSDKObject *self, CVSDKObject *listener);
/* Tells the listener that its query's results changed (a host driver's notification). */
CVSDK_EXPORT void CVSDKQueryListener_queryResultsChanged(CVSDKObject *listener);

/* ---- the database ------------------------------------------------------------------------------ */
CVSDK_EXPORT const CVSDKClass *CVSDKCorvantaDatabase_protocol(void);
CVSDK_EXPORT CVSDKObject *CVSDKCorvantaDatabase_corvantaDatabaseQueries(CVSDKObject *self);
/* A database of the host's own: the library reads its statements from `corvantaDatabaseQueries`
 * (an owned CVSDKCorvantaDatabaseQueries, asked once) and runs every transaction, with or without
 * a result, through `transactionNoEnclosing_body`. That function runs its transaction and calls
 * `body` (a CVSDKFunction, lent) once inside it, with the CVSDKTransaction it runs under, for
 * example the one that CVSDKSqlTransactions_transactionNoEnclosing_body on the statements hands
 * its own body (passing `body` on to it does just that). A body that fails or rolls back asks
 * that transaction to roll back; its error reaches the library's caller. A transaction that never
 * calls `body` fails the library's call. */
typedef struct CVSDKCorvantaDatabaseFunctions {
  size_t size; /* sizeof(CVSDKCorvantaDatabaseFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  CVSDKObject *CVSDK_NONNULL (*CVSDK_NONNULL corvantaDatabaseQueries)(void *CVSDK_NULLABLE context);
  void (*transactionNoEnclosing_body)(void *CVSDK_NULLABLE context, bool noEnclosing, CVSDKObject *body);
} CVSDKCorvantaDatabaseFunctions;
CVSDK_EXPORT CVSDKObject *CVSDKCorvantaDatabase_initWithFunctions(const CVSDKCorvantaDatabaseFunctions *functions);
CVSDK_EXPORT const CVSDKClass *CVSDKCorvantaDatabaseCompanion_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKCorvantaDatabaseCompanion_shared(void);
CVSDK_EXPORT CVSDKObject *CVSDKCorvantaDatabaseCompanion_companion(void);
/* A new database on `driver` (a CVSDKSqlDriver) with `ProfileAdapter`; opens nothing. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKCorvantaDatabaseCompanion_invokeDriver_ProfileAdapter(CVSDKObject *self,
                                                                                   CVSDKObject *driver,
                                                                                   CVSDKObject *ProfileAdapter);
CVSDK_EXPORT CVSDKObject *CVSDKCorvantaDatabaseCompanion_Schema(CVSDKObject *self);

/* ---- the statements ------------------------------------------------------------------------------
 * A `mapper` is a CVSDKFunction of six arguments, the row's columns in table order (a CVSDKString
 * e-mail, a CVSDKString name or NULL, a CVSDKBoolean, a CVSDKString picture or NULL, a CVSDKString
 * push identifier or NULL, a CVSDKLocalType); its owned answer is the row object. Without a
 * mapper the rows are CVSDKProfile records. */
CVSDK_EXPORT const CVSDKClass *CVSDKCorvantaDatabaseQueries_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKCorvantaDatabaseQueries_initWithDriver_ProfileAdapter(CVSDKObject *driver,
                                                                                   CVSDKObject *ProfileAdapter);
CVSDK_EXPORT CVSDKObject *CVSDKCorvantaDatabaseQueries_getProfileSingle(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDKCorvantaDatabaseQueries_getProfileSingleMapper(CVSDKObject *self, CVSDKObject *mapper);
/* The row whose e-mail ends with `value` (SQL LIKE: ASCII letters in any case; % and _ are
 * wildcards). */
CVSDK_EXPORT CVSDKObject *CVSDKCorvantaDatabaseQueries_getProfileValue_(CVSDKObject *self, const char *value);
CVSDK_EXPORT CVSDKObject *CVSDKCorvantaDatabaseQueries_getProfileValue_mapper(CVSDKObject *self, const char *value,
                                                                             CVSDKObject *mapper);
CVSDK_EXPORT void CVSDKCorvantaDatabaseQueries_insertProfileEmail_name_notificationsEnabled_profilePicture_pushId_type(
    CVSDKObject *self, const char *email, const char *CVSDK_NULLABLE name, bool notificationsEnabled, const char *CVSDK_NULLABLE profilePicture,
    const char *CVSDK_NULLABLE pushId, CVSDKObject *type);
CVSDK_EXPORT void
CVSDKCorvantaDatabaseQueries_updateProfileEmail_name_notificationsEnabled_profilePicture_pushId_type_email_(
    CVSDKObject *self, const char *email, const char *CVSDK_NULLABLE name, bool notificationsEnabled, const char *CVSDK_NULLABLE profilePicture,
    const char *CVSDK_NULLABLE pushId, CVSDKObject *type, const char *email_);
CVSDK_EXPORT void CVSDKCorvantaDatabaseQueries_deleteProfileEmail(CVSDKObject *self, const char *email);
/* Rows are CVSDKLong boxes. */
CVSDK_EXPORT CVSDKObject *CVSDKCorvantaDatabaseQueries_selectLastInsertedRowId(CVSDKObject *self);

/* ---- the preferences store ------------------------------------------------------------------------ */
/* The settings: `settings` lends a CVSDKFlow of CVSDKAppInfo (the current settings first, then one
 * item per save that changed the file); saving completes once the file is written. */
CVSDK_EXPORT const CVSDKClass *CVSDKDataStoreApi_protocol(void);
CVSDK_EXPORT CVSDKObject *CVSDKDataStoreApi_settings(CVSDKObject *self);
CVSDK_EXPORT void CVSDKDataStoreApi_saveSettings_completionHandler(CVSDKObject *self, CVSDKObject *settings,
                                                                   CVSDKErrorCompletionHandler completionHandler,
                                                                   void *CVSDK_NULLABLE context);
/* A CVSDKDataStoreApi of the host's own. `settings` answers an owned CVSDKFlow of CVSDKAppInfo;
 * `saveSettings_completionHandler` receives the settings (lent) and a CVSDKBlock of the error-only
 * shape to answer once saved (retain it to answer later). */
typedef struct CVSDKDataStoreApiFunctions {
  size_t size; /* sizeof(CVSDKDataStoreApiFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  CVSDKObject *CVSDK_NONNULL (*CVSDK_NONNULL settings)(void *CVSDK_NULLABLE context);
  void (*saveSettings_completionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *settings, CVSDKObject *completionHandler);
} CVSDKDataStoreApiFunctions;
CVSDK_EXPORT CVSDKObject *CVSDKDataStoreApi_initWithFunctions(const CVSDKDataStoreApiFunctions *functions);

/* The content of a CVSDKPreferencesStore is a CVSDKMutableDictionary from key name (CVSDKString) to
 * value: a CVSDKBoolean, CVSDKFloat, CVSDKDouble, CVSDKInt, CVSDKLong, CVSDKString, a
 * CVSDKMutableSet of CVSDKString, or a CVSDKList of CVSDKUByte (bytes). */
CVSDK_EXPORT const CVSDKClass *CVSDKPreferencesStore_protocol(void);
/* The content stream (lent CVSDKFlow): the current content first, then each new content. */
CVSDK_EXPORT CVSDKObject *CVSDKPreferencesStore_data(CVSDKObject *self);
/* An edit: `transform` (a CVSDKFunction) receives the current content read from the file and
 * answers the new content (owned). The completion receives the new content once it is written. */
CVSDK_EXPORT void CVSDKPreferencesStore_updateDataTransform_completionHandler(CVSDKObject *self,
                                                                              CVSDKObject *transform,
                                                                              CVSDKCompletionHandler completionHandler,
                                                                              void *CVSDK_NULLABLE context);
/* A preferences store of the host's own. `data` answers an owned CVSDKFlow of contents, asked for
 * at each collection. `updateDataTransform_completionHandler` receives the library's edit (a
 * CVSDKFunction, lent: retain it to call it later) and a CVSDKBlock of the (result, error) shape:
 * the host calls the edit with the current content, stores its answer and completes the block
 * with the new content. An edit that fails answers NULL; the library's caller gets its error. */
typedef struct CVSDKPreferencesStoreFunctions {
  size_t size; /* sizeof(CVSDKPreferencesStoreFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the object goes */
  CVSDKObject *CVSDK_NONNULL (*CVSDK_NONNULL data)(void *CVSDK_NULLABLE context);
  void (*updateDataTransform_completionHandler)(void *CVSDK_NULLABLE context, CVSDKObject *transform, CVSDKObject *completionHandler);
} CVSDKPreferencesStoreFunctions;
CVSDK_EXPORT CVSDKObject *CVSDKPreferencesStore_initWithFunctions(const CVSDKPreferencesStoreFunctions *functions);

/* The one store of the process: the first call makes it; later calls answer it and never call
 * their own `producePath` (a CVSDKFunction without arguments answering a CVSDKString path, called
 * at the store's first read or write). Owned. */
CVSDK_EXPORT const CVSDKClass *CVSDKDataStoreSetupFunctions_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKDataStoreSetupFunctions_getDataStoreProducePath(CVSDKObject *producePath);
/* The same with this platform's path: the Documents directory + "/corvanta.preferences_pb". */
CVSDK_EXPORT const CVSDKClass *CVSDKDataStoreSetup_iOSFunctions_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKDataStoreSetup_iOSFunctions_createDataStore(void);

CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_STORAGE_H */

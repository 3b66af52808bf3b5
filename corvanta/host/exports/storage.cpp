// The storage family across the boundary: the profile cache (records, adapters, driver, schema,
// database, statements, query objects, transactions) and the preferences store (settings API,
// store set-up, the store itself). See include/CVSDK/CVSDKStorage.h.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CVSDK/CVSDKStorage.h"
#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/data/core/datastore/data_store_api_impl.h"
#include "corvanta/data/core/datastore/data_store_setup.h"
#include "corvanta/database/database_driver_factory.h"
#include "corvanta/host/bridge.h"
#include "corvanta/host/exports/models_export.h"
#include "corvanta/host/exports/storage_export.h"
#include "corvanta/models/mappers/profile_mappers.h"

// Classes given a third argument also pass where that protocol is expected: CVSDKTypeColumnAdapter
// as CVSDKColumnAdapter, CVSDKSqlTransactionsImpl as CVSDKSqlTransactions, and
// CVSDKCorvantaDatabaseQueries derives from CVSDKSqlTransactionsImpl, so a queries object can run
// transactions through the CVSDKSqlTransactions exports.
CORVANTA_HOST_CLASS(CVSDKProfile, CVSDKBase)
CORVANTA_HOST_PROTOCOL(CVSDKColumnAdapter)
CORVANTA_HOST_CLASS(CVSDKTypeColumnAdapter, CVSDKBase, &CVSDKColumnAdapter())
CORVANTA_HOST_CLASS(CVSDKProfileAdapter, CVSDKBase)
CORVANTA_HOST_PROTOCOL(CVSDKSqlDriver)
CORVANTA_HOST_PROTOCOL(CVSDKSqlSchema)
CORVANTA_HOST_PROTOCOL(CVSDKSqlCursor)
CORVANTA_HOST_PROTOCOL(CVSDKSqlPreparedStatement)
CORVANTA_HOST_CLASS(CVSDKDatabaseDriverFactory, CVSDKBase)
CORVANTA_HOST_PROTOCOL(CVSDKSqlTransactions)
CORVANTA_HOST_CLASS(CVSDKSqlTransactionsImpl, CVSDKBase, &CVSDKSqlTransactions())
CORVANTA_HOST_CLASS(CVSDKTransaction, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKExecutableQuery, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKQuery, CVSDKExecutableQuery)
CORVANTA_HOST_PROTOCOL(CVSDKQueryListener)
CORVANTA_HOST_INTERNAL_CLASS(CVSDKHostQueryListener, CVSDKBase, &CVSDKQueryListener())
CORVANTA_HOST_PROTOCOL(CVSDKCorvantaDatabase, &CVSDKSqlTransactions())
CORVANTA_HOST_CLASS(CVSDKCorvantaDatabaseCompanion, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKCorvantaDatabaseQueries, CVSDKSqlTransactionsImpl)
CORVANTA_HOST_PROTOCOL(CVSDKDataStoreApi)
CORVANTA_HOST_PROTOCOL(CVSDKPreferencesStore)
CORVANTA_HOST_CLASS(CVSDKDataStoreSetupFunctions, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKDataStoreSetup_iOSFunctions, CVSDKBase)

using namespace corvanta;
using namespace corvanta::host;

namespace {

// The fallback that guard answers for every export returning an object: NULL.
constexpr CVSDKObject* kNone = nullptr;

// Allocated once and made immortal, so no retain or release from the host ever frees it; the
// database companion is its one use here.
CVSDKObject* immortal(const CVSDKClass& cls) {
  auto* object = new CVSDKObject(cls);
  object->makeImmortal();
  return object;
}

// A process-long object needs no owner: the handle points at it without keeping it.
template <class T>
std::shared_ptr<T> unowned(T& object) {
  // The aliasing constructor with an empty owner gives a non-null pointer whose use count is 0, so
  // `object` is never deleted through it; the handle stays valid only while `object` lives.
  return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}

// as<FunctionObject> checks the class first and fails naming `parameter`; the answer is whatever
// the host function returns, wrapped as Any.
Any callFunction(CVSDKObject* function, const char* parameter, const std::vector<Any>& arguments) {
  return as<FunctionObject>(function, parameter).invoke(arguments);
}

// ---- queries ------------------------------------------------------------------------------

// A query object of any row type; the listenable ones also take listeners.
class QueryObject final : public CVSDKObject {
 public:
  // With a listenable query the object's class is CVSDKQuery, otherwise CVSDKExecutableQuery;
  // exportedClass names the latter, the class both kinds satisfy, since CVSDKQuery derives from
  // it.
  QueryObject(std::shared_ptr<ExecutableQuery<Any>> query, std::shared_ptr<Query<Any>> listenable)
      : CVSDKObject(listenable ? cls::CVSDKQuery() : cls::CVSDKExecutableQuery()),
        query_(std::move(query)),
        listenable_(std::move(listenable)) {}
  static const CVSDKClass& exportedClass() { return cls::CVSDKExecutableQuery(); }

  const ExecutableQuery<Any>& query() const noexcept { return *query_; }
  // An object made without a listenable query throws a wrong-class error naming `parameter`, so
  // adding or removing a listener on a plain executable query fails.
  Query<Any>& listenable(const char* parameter) const {
    if (!listenable_) throwWrongClass(parameter, cls::CVSDKQuery(), *this);
    return *listenable_;
  }
  // The description is the query's own toString().
  std::string description() const override { return query_->toString(); }

 private:
  std::shared_ptr<ExecutableQuery<Any>> query_;
  std::shared_ptr<Query<Any>> listenable_;
};

// Chosen at compile time from Q: a Query<Any> is passed twice, as both the executable and the
// listenable query, which is why it is not moved; anything else gets no listenable part.
template <class Q>
Any queryToHost(std::shared_ptr<Q> query) {
  if constexpr (std::is_base_of_v<Query<Any>, Q>) {
    return make<QueryObject>(query, query);
  } else {
    return make<QueryObject>(std::move(query), nullptr);
  }
}

// Forwards each change notice to the host's queryResultsChanged, which
// CVSDKQueryListener_initWithFunctions checks is set before building this.
class HostQueryListener final : public QueryListener {
 public:
  explicit HostQueryListener(const CVSDKQueryListenerFunctions& functions) : table_(functions) {}
  void queryResultsChanged() override { table_->queryResultsChanged(table_->context); }

 private:
  HostTable<CVSDKQueryListenerFunctions> table_;
};

// One handle per listener, so removing it finds it, also through a host's driver.
class ListenerObject final : public CVSDKObject {
 public:
  // Built with the internal CVSDKHostQueryListener class while exportedClass names the
  // CVSDKQueryListener protocol it conforms to.
  explicit ListenerObject(std::shared_ptr<QueryListener> listener)
      : CVSDKObject(cls::CVSDKHostQueryListener()), listener_(std::move(listener)) {}
  static const CVSDKClass& exportedClass() { return cls::CVSDKQueryListener(); }
  // Returned by reference to the owner, so callers copy shared ownership into the query's or
  // driver's listener calls.
  const std::shared_ptr<QueryListener>& listener() const noexcept { return listener_; }

 private:
  std::shared_ptr<QueryListener> listener_;
};

// A host mapper of six columns, or the CVSDKProfile record.
CorvantaDatabaseQueries::ProfileMapper<Any> rowMapper(CVSDKObject* mapper) {
  // Without a host mapper the six columns become a Profile exported as CVSDKProfile.
  if (!mapper) {
    return [](std::string email, std::optional<std::string> name, bool on, std::optional<std::string> picture,
              std::optional<std::string> pushId, LocalType type) -> Any {
      return toHost(Profile(std::move(email), std::move(name), on, std::move(picture), std::move(pushId), type));
    };
  }
  // The class is checked once here, so a wrong mapper fails when the query is made rather than on
  // its first row.
  as<FunctionObject>(mapper, "mapper");
  // Retained, so the host mapper lives as long as the query holding this lambda; each row calls it
  // with six host objects in column order: email, name, notifications flag, picture, push id,
  // type.
  return [function = Any::retain(mapper)](std::string email, std::optional<std::string> name, bool on,
                                          std::optional<std::string> picture, std::optional<std::string> pushId,
                                          LocalType type) -> Any {
    return callFunction(function.get(), "mapper",
                        {toHost(email), toHost(name), toHost(on), toHost(picture), toHost(pushId), toHost(type)});
  };
}

// ---- transactions ---------------------------------------------------------------------------

// The transaction handed to a host body. A C body cannot be unwound, so a rollback it asks
// for takes effect when it returns.
class TransactionObject final : public CVSDKObject {
 public:
  // Holds the library scope's callbacks by raw pointer; it is valid only until end() clears it.
  explicit TransactionObject(TransactionCallbacks& callbacks)
      : CVSDKObject(cls::CVSDKTransaction()), callbacks_(&callbacks) {}
  static const CVSDKClass& exportedClass() { return cls::CVSDKTransaction(); }

  // Every access goes through this check; after end() it throws IllegalStateException, e.g.
  // "CVSDKTransaction_rollback: the transaction has ended".
  TransactionCallbacks& callbacks(const char* member) const {
    std::lock_guard lock(mutex_);
    if (!callbacks_) {
      throw IllegalStateException(std::optional<std::string>(std::string(member) + ": the transaction has ended"));
    }
    return *callbacks_;
  }
  // Only records the request; a second request replaces the value of the first, and the export
  // acts on it after the body returns.
  void requestRollback(Any value) {
    std::lock_guard lock(mutex_);
    rollback_ = true;
    rollbackValue_ = std::move(value);
  }
  bool rollbackRequested() const {
    std::lock_guard lock(mutex_);
    return rollback_;
  }
  Any rollbackValue() const {
    std::lock_guard lock(mutex_);
    return rollbackValue_;
  }
  // Clearing the pointer stops any later call from reaching a scope that may already be gone.
  void end() {
    std::lock_guard lock(mutex_);
    callbacks_ = nullptr;
  }

 private:
  // Every field is read and written under this lock; mutable so the const readers can take it.
  mutable std::mutex mutex_;
  TransactionCallbacks* callbacks_;
  bool rollback_ = false;
  Any rollbackValue_;
};

// Runs the host's body with a transaction handle that stops working when the body returns.
template <class Scope>
Any runHostBody(Scope& scope, CVSDKObject* body, Ref<TransactionObject>& handle) {
  // The handle is stored in the caller's Ref before the call, so the caller can still read the
  // rollback request afterwards; End's destructor ends it whether the body returns or throws.
  handle = make<TransactionObject>(scope);
  struct End {
    Ref<TransactionObject>& h;
    ~End() { h->end(); }
  } end{handle};
  // The host body gets the handle as its only argument; its answer is returned unchanged.
  return callFunction(body, "body", {Any(handle)});
}

// ---- preferences content -----------------------------------------------------------------------

Any preferenceToHost(const PreferenceValue& value) {
  // String sets are first copied into a std::set so that they convert as a host set; every other
  // alternative converts directly.
  return std::visit(
      [](const auto& v) -> Any {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, PreferenceStringSet>) {
          return toHost(std::set<std::string>(v.begin(), v.end()));
        } else {
          return toHost(v);
        }
      },
      value.variant());
}

// The entry under DataStoreApiImpl::kTokenKeyName is marked to be masked when the dictionary is
// shown in text form.
Any preferencesToHost(const Preferences& content) {
  auto dictionary = make<DictionaryObject>();
  dictionary->maskInTextForm(DataStoreApiImpl::kTokenKeyName);
  for (const auto& [key, value] : content.entries()) dictionary->set(toHost(key), preferenceToHost(value));
  return dictionary;
}

// Tried in order: number kinds, text, set, list or array of bytes; a number of another kind leaves
// the switch and, like any other object, ends at the exception below.
PreferenceValue preferenceFromHost(CVSDKObject* value) {
  if (auto* number = dynamic_cast<NumberObject*>(value)) {
    switch (number->kind()) {
      case NumberObject::Kind::Boolean: return number->as<bool>();
      case NumberObject::Kind::Float: return number->as<float>();
      case NumberObject::Kind::Double: return number->as<double>();
      case NumberObject::Kind::Int: return number->as<std::int32_t>();
      case NumberObject::Kind::Long: return number->as<std::int64_t>();
      default: break;
    }
  } else if (auto* text = dynamic_cast<StringObject*>(value)) {
    return text->text();
  } else if (dynamic_cast<SetObject*>(value)) {
    const auto strings = fromHost<std::set<std::string>>(value, "value");
    return PreferenceStringSet(strings.begin(), strings.end());
  } else if (dynamic_cast<ListObject*>(value) || dynamic_cast<ArrayObject*>(value)) {
    return fromHost<std::vector<std::uint8_t>>(value, "value");
  }
  throw IllegalArgumentException(std::optional<std::string>(
      "A preference value is a CVSDKBoolean, CVSDKFloat, CVSDKDouble, CVSDKInt, CVSDKLong, CVSDKString, a set "
      "of texts or a list of bytes"));
}

// A dictionary has no order; the file has one. Keys already in `previous` keep their place,
// new keys follow in name order, so equal answers always write equal bytes.
Preferences preferencesFromHost(CVSDKObject* object, const Preferences& previous) {
  // NULL content fails through required(); keys that convert to the same text keep the value met
  // last, as insert_or_assign overwrites.
  auto& dictionary = as<DictionaryObject>(required(object, "content"), "content");
  std::map<std::string, PreferenceValue> answered;
  for (const Any& key : dictionary.keys()) {
    answered.insert_or_assign(fromHost<std::string>(key.get(), "key"),
                              preferenceFromHost(required(dictionary.get(key), "value")));
  }
  // Example: previous order [b, a] and an answer holding {a, c, b} give b, a, c; a key of previous
  // that the answer lacks is dropped.
  MutablePreferences content;
  for (const auto& entry : previous.entries()) {
    if (auto it = answered.find(entry.first); it != answered.end()) {
      content.setValue(it->first, std::move(it->second));
      answered.erase(it);
    }
  }
  // What remains comes out of the std::map in name order, e.g. new keys z and y are written y, z.
  for (auto& [key, value] : answered) content.setValue(key, std::move(value));
  return content.toPreferences();
}

// The current content serves twice: as the dictionary the host transforms, and as the order its
// answer must keep.
Task<Preferences> transformOnHost(Any transform, Preferences current) {
  Any answer = callFunction(transform.get(), "transform", {preferencesToHost(current)});
  co_return preferencesFromHost(answer.get(), current);
}

// Converts the store's final content back into a host dictionary for the completion handler.
Task<Any> mapContent(Task<Preferences> edit) {
  Preferences content = co_await std::move(edit);
  co_return preferencesToHost(content);
}

// ---- the settings API of the host's own -------------------------------------------------------

class HostDataStoreApi final : public DataStoreApi, public HostImplementation<CVSDKDataStoreApiFunctions> {
 public:
  // The settings flow is built once; its lambda copies the shared table, so every time the flow
  // asks the host it reaches a live table, and the owned answer is adopted before its items are
  // read as AppInfo.
  explicit HostDataStoreApi(const CVSDKDataStoreApiFunctions& functions)
      : HostImplementation(functions),
        settings_(itemsFromHost<AppInfo>(askedFlowFromHost(
            [table = table_] { return Any::adopt((*table)->settings((*table)->context)); }, "settings"))) {}

  Flow<AppInfo> settings() const override { return settings_; }
  // The table is copied and the settings converted before the host is called; the task finishes
  // when the host calls the completion object it is given.
  Task<void> save(AppInfo settings) override {
    auto table = table_;
    Any value = toHost(settings);
    return awaitHostCompletion([table, value](CVSDKObject* completion) {
      (*table)->saveSettings_completionHandler((*table)->context, value.get(), completion);
    });
  }

 private:
  Flow<AppInfo> settings_;  // one stream object, so it reaches the host as one handle
};

// ---- a database of the host's own ----------------------------------------------------------------

// The library's transaction body, lent to the host's transaction, which calls it once with the
// CVSDKTransaction it runs under. A rollback the body asks for, and any error it raises, become
// that transaction's rollback request; the error is raised again once the host has returned.
LentFunction transactionBodyToHost(std::function<void(TransactionWithoutReturn&)> body) {
  // Shared by every copy of the lambda; exchange makes a second call fail even if two calls race.
  auto ran = std::make_shared<std::atomic<bool>>(false);
  return LentFunction([body = std::move(body), ran](const std::vector<Any>& arguments) -> Any {
    if (ran->exchange(true)) throw IllegalStateException(std::optional<std::string>("The transaction body runs only once"));
    // The first argument must be the TransactionObject handle; an empty argument list passes NULL
    // to the class check.
    auto& handle = as<TransactionObject>(arguments.empty() ? nullptr : arguments[0].get(), "transaction");
    // callbacks("body") throws if the host's transaction has already ended; otherwise the scope is
    // built on that transaction's level.
    TransactionWithoutReturn scope(handle.callbacks("body").level());
    try {
      body(scope);
    } catch (const corvanta::detail::RollbackSignal&) {
      handle.requestRollback(nullptr);  // a result it carries is already the caller's
    } catch (...) {
      handle.requestRollback(nullptr);
      throw;
    }
    // A finished body answers the Unit object.
    return toHost(Unit{});
  });
}

class HostCorvantaDatabase final : public CorvantaDatabase, public HostImplementation<CVSDKCorvantaDatabaseFunctions> {
 public:
  // The host is asked once for its queries; sharedFromHost fails if the answer is not a queries
  // handle, so a bad answer stops construction.
  explicit HostCorvantaDatabase(const CVSDKCorvantaDatabaseFunctions& functions) : HostImplementation(functions) {
    Any queries = Any::adopt((*table_)->corvantaDatabaseQueries((*table_)->context));
    queries_ = sharedFromHost<CorvantaDatabaseQueries>(queries.get(), "corvantaDatabaseQueries");
  }
  std::shared_ptr<CorvantaDatabaseQueries> corvantaDatabaseQueries() const override { return queries_; }
  // The lent body goes to the host for this synchronous call; finish() ends the loan, and an
  // answer of 0 means the host never called the body.
  void transaction(bool noEnclosing, std::function<void(TransactionWithoutReturn&)> body) override {
    LentFunction lent = transactionBodyToHost(std::move(body));
    (*table_)->transactionNoEnclosing_body((*table_)->context, noEnclosing, lent.get());
    if (lent.finish() == 0) {
      throw IllegalStateException(std::optional<std::string>("The host's transaction did not run its body"));
    }
  }

 private:
  std::shared_ptr<CorvantaDatabaseQueries> queries_;
};

// ---- column adapter, schema and preferences store of the host's own -------------------------------

// An answer the host hands back as an owned object (NULL fails the call with `member`'s name).
template <class T>
T answerFromHost(CVSDKObject* owned, const char* member) {
  // Adopting before converting releases the host's reference also when fromHost throws.
  Any answer = Any::adopt(owned);
  return fromHost<T>(answer.get(), member);
}

// A host function of the library's SQL layer that answers NULL or an owned error.
void raiseHostError(CVSDKObject* owned, const char* member) {
  // NULL means success; an owned error object is turned into an exception naming `member` and
  // raised.
  Any error = Any::adopt(owned);
  if (error) std::rethrow_exception(errorFromHost(error.get(), member));
}

class HostColumnAdapter final : public TypeAdapter, public HostImplementation<CVSDKColumnAdapterFunctions> {
 public:
  using HostImplementation::HostImplementation;
  // Both directions pass through host objects; the temporary from toHost lives until the full
  // expression ends, i.e. until the host call has returned.
  LocalType decode(const std::string& databaseValue) const override {
    return answerFromHost<LocalType>((*table_)->decodeDatabaseValue((*table_)->context, toHost(databaseValue).get()),
                                     "decodeDatabaseValue");
  }
  std::string encode(const LocalType& value) const override {
    return answerFromHost<std::string>((*table_)->encodeValue((*table_)->context, toHost(value).get()), "encodeValue");
  }
};

// The driver is lent to the host for the call.
Any lentDriver(SqlDriver& driver) { return toHost(unowned(driver)); }

class HostSqlSchema final : public SqlSchema, public HostImplementation<CVSDKSqlSchemaFunctions> {
 public:
  using HostImplementation::HostImplementation;
  // The host's int64 is returned unchanged.
  std::int64_t version() const override { return (*table_)->version((*table_)->context); }
  // The driver handle from lentDriver owns nothing, so the driver must outlive any use the host
  // makes of it; the temporary handle lives until createDriver returns.
  void create(SqlDriver& driver) const override {
    raiseHostError((*table_)->createDriver((*table_)->context, lentDriver(driver).get()), "createDriver");
  }
  void migrate(SqlDriver& driver, std::int64_t oldVersion, std::int64_t newVersion) const override {
    raiseHostError((*table_)->migrateDriver_oldVersion_newVersion((*table_)->context, lentDriver(driver).get(),
                                                                   oldVersion, newVersion),
                   "migrateDriver_oldVersion_newVersion");
  }
};

// ---- a driver of the host's own, with its statements and cursors -----------------------------------

class HostPreparedStatement final : public SqlPreparedStatement,
                                    public HostImplementation<CVSDKSqlPreparedStatementFunctions> {
 public:
  using HostImplementation::HostImplementation;
  // An empty optional goes to the host as a NULL pointer; the text pointer is valid only during
  // the call.
  void bindString(int index, const std::optional<std::string>& value) override {
    (*table_)->bindStringIndex_value((*table_)->context, index, value ? value->c_str() : nullptr);
  }
  // The numbers and bytes go as host objects made by toHost, alive until the host call returns.
  void bindLong(int index, std::optional<std::int64_t> value) override {
    (*table_)->bindLongIndex_value((*table_)->context, index, toHost(value).get());
  }
  void bindDouble(int index, std::optional<double> value) override {
    (*table_)->bindDoubleIndex_value((*table_)->context, index, toHost(value).get());
  }
  void bindBytes(int index, const std::optional<std::vector<std::uint8_t>>& value) override {
    (*table_)->bindBytesIndex_value((*table_)->context, index, toHost(value).get());
  }
};

class HostCursor final : public SqlCursor, public HostImplementation<CVSDKSqlCursorFunctions> {
 public:
  using HostImplementation::HostImplementation;
  // The host's bool answers directly whether a row is available.
  bool next() override { return (*table_)->next((*table_)->context); }
  // Each getter adopts the host's owned answer and converts it to the optional type the library
  // expects.
  std::optional<std::string> getString(int index) override {
    return answerFromHost<std::optional<std::string>>((*table_)->getStringIndex((*table_)->context, index),
                                                      "getStringIndex");
  }
  std::optional<std::int64_t> getLong(int index) override {
    return answerFromHost<std::optional<std::int64_t>>((*table_)->getLongIndex((*table_)->context, index),
                                                       "getLongIndex");
  }
  std::optional<double> getDouble(int index) override {
    return answerFromHost<std::optional<double>>((*table_)->getDoubleIndex((*table_)->context, index),
                                                 "getDoubleIndex");
  }
  std::optional<std::vector<std::uint8_t>> getBytes(int index) override {
    return answerFromHost<std::optional<std::vector<std::uint8_t>>>((*table_)->getBytesIndex((*table_)->context, index),
                                                                    "getBytesIndex");
  }
};

// One handle per listener object: the same listener reaches the host as the same handle on add and
// remove, which lets the host's driver match them.
Any listenerToHost(const std::shared_ptr<QueryListener>& listener) {
  return identityObject(listener.get(), [&] { return make<ListenerObject>(listener); });
}

// The library keeps the levels of a transaction, per thread; the host begins and ends only the
// outermost one, committing when every level succeeded.
class HostSqlDriver final : public SqlDriver, public HostImplementation<CVSDKSqlDriverFunctions> {
 public:
  using HostImplementation::HostImplementation;

  // The binders are lent only for this call; the row count is read before finishCall, which raises
  // the host's error if one was stored through `error`.
  std::int64_t execute(std::optional<std::int32_t> identifier, const std::string& sql, int parameters,
                       const SqlBinder& binders) override {
    LentFunction bind = bindersToHost(binders);
    CVSDKObject* error = nullptr;
    const std::int64_t rows = (*table_)->executeIdentifier_sql_parameters_binders_error(
        (*table_)->context, toHost(identifier).get(), sql.c_str(), parameters, bind.get(), &error);
    finishCall(error, "execute", {&bind});
    return rows;
  }

  void executeQuery(std::optional<std::int32_t> identifier, const std::string& sql,
                    const std::function<void(SqlCursor&)>& block, int parameters, const SqlBinder& binders) override {
    LentFunction bind = bindersToHost(binders);
    // The mapper captures `block` by reference, valid only while this call runs, and hands it the
    // cursor the host passes as its first argument; its answer is NULL.
    LentFunction mapper([&block](const std::vector<Any>& arguments) -> Any {
      block(*sharedFromHost<SqlCursor>(arguments.empty() ? nullptr : arguments[0].get(), "cursor"));
      return nullptr;
    });
    CVSDKObject* error = nullptr;
    (*table_)->executeQueryIdentifier_sql_mapper_parameters_binders_error(
        (*table_)->context, toHost(identifier).get(), sql.c_str(), mapper.get(), parameters, bind.get(), &error);
    finishCall(error, "executeQuery", {&mapper, &bind});
  }

  // Only the outermost level calls beginTransaction; a failure there throws before any level is
  // installed. A nested call just links to the enclosing level.
  std::unique_ptr<Transaction> newTransaction() override {
    Transaction* enclosing = currentTransaction();
    if (!enclosing) raiseHostError((*table_)->beginTransaction((*table_)->context), "beginTransaction");
    // Example: outer begin calls the host; inner begin does not; inner end restores the outer
    // level and returns; outer end calls endTransactionCommit once.
    auto level = std::make_unique<Level>(*this, enclosing);
    setThreadTransaction(level.get());
    return level;
  }
  Transaction* currentTransaction() override { return threadTransaction(); }

  void addListener(const std::vector<std::string>& queryKeys, std::shared_ptr<QueryListener> listener) override {
    (*table_)->addListenerQueryKeys_listener((*table_)->context, toHost(queryKeys).get(),
                                             listenerToHost(listener).get());
  }
  void removeListener(const std::vector<std::string>& queryKeys,
                      const std::shared_ptr<QueryListener>& listener) override {
    (*table_)->removeListenerQueryKeys_listener((*table_)->context, toHost(queryKeys).get(),
                                                listenerToHost(listener).get());
  }
  void notifyListeners(const std::vector<std::string>& queryKeys) override {
    (*table_)->notifyListenersQueryKeys((*table_)->context, toHost(queryKeys).get());
  }

 private:
  class Level final : public Transaction {
   public:
    Level(HostSqlDriver& driver, Transaction* enclosing) noexcept : Transaction(enclosing), driver_(driver) {}
    // The thread's transaction is restored before the host is called, so even a failing commit
    // leaves the thread pointing at the enclosing level (or none).
    void endTransaction(bool successful) override {
      driver_.setThreadTransaction(enclosingTransaction());
      if (enclosingTransaction()) return;
      // The commit flag is true only if this level and all its children succeeded.
      raiseHostError(driver_.table()->endTransactionCommit(driver_.table()->context, successful && childrenSuccessful),
                     "endTransactionCommit");
    }

   private:
    HostSqlDriver& driver_;
  };

  // Lets Level reach the driver's table.
  const HostTable<CVSDKSqlDriverFunctions>& table() const { return *table_; }

  // An empty SqlBinder lends nothing; otherwise the lambda captures `binders` by reference, so it
  // must not run after the call that lent it.
  static LentFunction bindersToHost(const SqlBinder& binders) {
    if (!binders) return LentFunction(nullptr);
    return LentFunction([&binders](const std::vector<Any>& arguments) -> Any {
      binders(*sharedFromHost<SqlPreparedStatement>(arguments.empty() ? nullptr : arguments[0].get(), "statement"));
      return nullptr;
    });
  }
  // Ends the loans; an error of the library's own functions comes first, as the host's error is
  // most likely its consequence.
  static void finishCall(CVSDKObject* error, const char* member, std::initializer_list<LentFunction*> lent) {
    // The host's error is adopted first so it is released on every path, including when finishing
    // a loan throws.
    Any hostError = Any::adopt(error);
    for (LentFunction* function : lent) function->finish();
    if (hostError) std::rethrow_exception(errorFromHost(hostError.get(), member));
  }
};

using PreferencesStoreTable = std::shared_ptr<HostTable<CVSDKPreferencesStoreFunctions>>;

// The library's edit, lent to the host's store until the host completes the update: the host
// calls it with the current content and stores the new content it answers.
Task<Preferences> updateOnHost(PreferencesStoreTable table, PreferencesStore::Transform transform) {
  // The host calls the edit with its current content; it is read with no previous order, so keys
  // come out in name order, and runBlocking waits for the library's transform inside the host's
  // call.
  auto edit = std::make_shared<LentFunction>([transform = std::move(transform)](const std::vector<Any>& arguments) {
    Preferences current = preferencesFromHost(arguments.empty() ? nullptr : arguments[0].get(), Preferences());
    return preferencesToHost(runBlocking(transform(std::move(current))));
  });
  // Failures are captured rather than propagated so that the edit's loan is always finished before
  // anything is raised.
  std::exception_ptr failure;
  Any content;
  try {
    // The edit is shared between this coroutine and the function given to awaitHost, so it lives
    // until both are done.
    Task<Any> updated = awaitHost<Any>([table, edit](CVSDKObject* completion) {
      (*table)->updateDataTransform_completionHandler((*table)->context, edit->get(), completion);
    });
    content = co_await std::move(updated);
  } catch (...) {
    failure = currentError();
  }
  edit->finish();  // the edit's own error comes first, not how the host relayed it
  if (failure) std::rethrow_exception(failure);
  // The host's final content is read with no previous order, so keys come in name order.
  co_return preferencesFromHost(content.get(), Preferences());
}

class HostPreferencesStore final : public PreferencesStore, public HostImplementation<CVSDKPreferencesStoreFunctions> {
 public:
  // One flow, mapped from each host answer into Preferences with keys in name order; the lambda
  // copies the shared table.
  explicit HostPreferencesStore(const CVSDKPreferencesStoreFunctions& functions)
      : HostImplementation(functions),
        data_(askedFlowFromHost([table = table_] { return Any::adopt((*table)->data((*table)->context)); }, "data")
                  .map([](Any content) { return preferencesFromHost(content.get(), Preferences()); })) {}
  Flow<Preferences> data() const override { return data_; }
  Task<Preferences> updateData(Transform transform) override { return updateOnHost(table_, std::move(transform)); }

 private:
  Flow<Preferences> data_;
};

// ---- companions ----------------------------------------------------------------------------------

CVSDKObject* databaseCompanion() {
  // A function-local static, created once on first use; every companion export answers this same
  // object.
  static CVSDKObject* const object = immortal(cls::CVSDKCorvantaDatabaseCompanion());
  return object;
}

void requireDatabaseCompanion(CVSDKObject* self) {
  // Identity is compared, so only the companion object itself passes as `self`.
  if (required(self, "self") != databaseCompanion()) {
    throwWrongClass("self", cls::CVSDKCorvantaDatabaseCompanion(), *self);
  }
}

std::shared_ptr<CorvantaDatabaseQueries> queriesOf(CVSDKObject* self) {
  return sharedFromHost<CorvantaDatabaseQueries>(self, "self");
}

Profile::Adapter adapterFromHost(CVSDKObject* adapter) {
  // The adapter is copied out of the shared handle.
  return *sharedFromHost<Profile::Adapter>(adapter, "ProfileAdapter");
}

// Each getter answers optional text; it is lent through `self`, and an empty value gives NULL as
// guard's result only on failure, so the lend decides what an empty one gives.
template <class F>
const char* profileText(const char* member, CVSDKObject* self, F get) {
  return guard(member, static_cast<const char*>(nullptr),
               [&] { return lend(*self, get(valueOf<Profile>(self, "self"))); });
}

}  // namespace

extern "C" {

// ---- CVSDKProfile ----------------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKProfile_initWithEmail_name_notificationsEnabled_profilePicture_pushId_type(
    const char* email, const char* name, bool notificationsEnabled, const char* profilePicture, const char* pushId,
    CVSDKObject* type) {
  // The email is required text, the other three texts may be NULL, and the type must convert to a
  // LocalType.
  return guard(__func__, kNone, [&] {
    return toHost(Profile(textFromHost(email, "email"), optionalTextFromHost(name), notificationsEnabled,
                          optionalTextFromHost(profilePicture), optionalTextFromHost(pushId),
                          fromHost<LocalType>(type, "type")))
        .detach();
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKProfile_doCopyEmail_name_notificationsEnabled_profilePicture_pushId_type(
    CVSDKObject* self, const char* email, const char* name, bool notificationsEnabled, const char* profilePicture,
    const char* pushId, CVSDKObject* type) {
  // copy takes every field, so the host passes all six, not only the changed ones; the original
  // Profile is left unchanged.
  return guard(__func__, kNone, [&] {
    return toHost(valueOf<Profile>(self, "self")
                      .copy(textFromHost(email, "email"), optionalTextFromHost(name), notificationsEnabled,
                            optionalTextFromHost(profilePicture), optionalTextFromHost(pushId),
                            fromHost<LocalType>(type, "type")))
        .detach();
  });
}

CVSDK_EXPORT const char* CVSDKProfile_email(CVSDKObject* self) {
  // The email is wrapped in an optional only to fit profileText's signature.
  return profileText(__func__, self, [](const Profile& p) { return std::optional<std::string>(p.email()); });
}
CVSDK_EXPORT const char* CVSDKProfile_name(CVSDKObject* self) {
  return profileText(__func__, self, [](const Profile& p) { return p.name(); });
}
CVSDK_EXPORT bool CVSDKProfile_notificationsEnabled(CVSDKObject* self) {
  // On failure this answers false, the same as a disabled flag.
  return guard(__func__, false, [&] { return valueOf<Profile>(self, "self").notificationsEnabled(); });
}
CVSDK_EXPORT const char* CVSDKProfile_profilePicture(CVSDKObject* self) {
  return profileText(__func__, self, [](const Profile& p) { return p.profilePicture(); });
}
CVSDK_EXPORT const char* CVSDKProfile_pushId(CVSDKObject* self) {
  return profileText(__func__, self, [](const Profile& p) { return p.pushId(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKProfile_type(CVSDKObject* self) {
  // The type object is lent through `self`, while toUserRemote and toUserUi below hand new objects
  // to the caller.
  return guard(__func__, kNone, [&] { return self->lendObject(toHost(valueOf<Profile>(self, "self").type()).detach()); });
}
CVSDK_EXPORT CVSDKObject* CVSDKProfile_toUserRemote(CVSDKObject* self) {
  return guard(__func__, kNone, [&] { return toHost(toUserRemote(valueOf<Profile>(self, "self"))).detach(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKProfile_toUserUiIsEmailVerified(CVSDKObject* self, bool isEmailVerified) {
  return guard(__func__, kNone,
               [&] { return toHost(toUserUi(valueOf<Profile>(self, "self"), isEmailVerified)).detach(); });
}

// ---- column adapters -------------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKTypeColumnAdapter_init(void) {
  return guard(__func__, kNone, [] {
    // Typed as shared_ptr<TypeAdapter> so that sharedFromHost<TypeAdapter> finds it under the
    // handle.
    std::shared_ptr<TypeAdapter> adapter = std::make_shared<TypeColumnAdapter>();
    return sharedToHost(adapter, cls::CVSDKTypeColumnAdapter()).detach();
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKTypeColumnAdapter_decodeDatabaseValue(CVSDKObject* self, CVSDKObject* databaseValue) {
  return guard(__func__, kNone, [&] {
    auto adapter = sharedFromHost<TypeAdapter>(self, "self");
    return toHost(adapter->decode(fromHost<std::string>(databaseValue, "databaseValue"))).detach();
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKTypeColumnAdapter_encodeValue(CVSDKObject* self, CVSDKObject* value) {
  return guard(__func__, kNone, [&] {
    auto adapter = sharedFromHost<TypeAdapter>(self, "self");
    return toHost(adapter->encode(fromHost<LocalType>(value, "value"))).detach();
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKProfileAdapter_initWithTypeAdapter(CVSDKObject* typeAdapter) {
  return guard(__func__, kNone, [&] {
    auto adapter = std::make_shared<Profile::Adapter>(sharedFromHost<TypeAdapter>(typeAdapter, "typeAdapter"));
    return sharedToHost(adapter, cls::CVSDKProfileAdapter()).detach();
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKProfileAdapter_typeAdapter(CVSDKObject* self) {
  return guard(__func__, kNone, [&] {
    // const_pointer_cast strips the const of typeAdapter(); the library's own TypeColumnAdapter
    // goes out as CVSDKTypeColumnAdapter, any other adapter, such as a host one, as
    // CVSDKColumnAdapter.
    auto adapter = std::const_pointer_cast<TypeAdapter>(sharedFromHost<Profile::Adapter>(self, "self")->typeAdapter());
    const CVSDKClass& cls = dynamic_cast<TypeColumnAdapter*>(adapter.get()) ? cls::CVSDKTypeColumnAdapter()
                                                                             : cls::CVSDKColumnAdapter();
    return self->lendObject(sharedToHost(std::move(adapter), cls).detach());
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKColumnAdapter_initWithFunctions(const CVSDKColumnAdapterFunctions* functions) {
  // A host column adapter is exported under its TypeAdapter type, so
  // CVSDKProfileAdapter_initWithTypeAdapter accepts it like the library's own.
  return initWithHostTable<TypeAdapter, HostColumnAdapter>(
      __func__, functions, CORVANTA_HOST_TABLE_FUNCTION(CVSDKColumnAdapterFunctions, decodeDatabaseValue),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKColumnAdapterFunctions, encodeValue));
}

// ---- driver, schema, factory ---------------------------------------------------------------------------

CVSDK_EXPORT int64_t CVSDKSqlSchema_version(CVSDKObject* self) {
  // The fallback on failure is version 0.
  return guard(__func__, std::int64_t{0}, [&] { return sharedFromHost<SqlSchema>(self, "self")->version(); });
}
CVSDK_EXPORT bool CVSDKSqlSchema_createDriver_error(CVSDKObject* self, CVSDKObject* driver, CVSDKObject** error) {
  // withErrorPointer reports the outcome as the bool result and stores any error through `error`.
  return withErrorPointer(error, [&] {
    auto schema = sharedFromHost<SqlSchema>(self, "self");
    schema->create(*sharedFromHost<SqlDriver>(driver, "driver"));
  });
}
CVSDK_EXPORT bool CVSDKSqlSchema_migrateDriver_oldVersion_newVersion_error(CVSDKObject* self, CVSDKObject* driver,
                                                                          int64_t oldVersion, int64_t newVersion,
                                                                          CVSDKObject** error) {
  return withErrorPointer(error, [&] {
    auto schema = sharedFromHost<SqlSchema>(self, "self");
    schema->migrate(*sharedFromHost<SqlDriver>(driver, "driver"), oldVersion, newVersion);
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKSqlDriver_initWithFunctions(const CVSDKSqlDriverFunctions* functions) {
  using Table = CVSDKSqlDriverFunctions;
  // All seven driver functions are passed to initWithHostTable for the HostSqlDriver built from
  // this table.
  return initWithHostTable<SqlDriver, HostSqlDriver>(
      __func__, functions, CORVANTA_HOST_TABLE_FUNCTION(Table, executeIdentifier_sql_parameters_binders_error),
      CORVANTA_HOST_TABLE_FUNCTION(Table, executeQueryIdentifier_sql_mapper_parameters_binders_error),
      CORVANTA_HOST_TABLE_FUNCTION(Table, beginTransaction), CORVANTA_HOST_TABLE_FUNCTION(Table, endTransactionCommit),
      CORVANTA_HOST_TABLE_FUNCTION(Table, addListenerQueryKeys_listener),
      CORVANTA_HOST_TABLE_FUNCTION(Table, removeListenerQueryKeys_listener),
      CORVANTA_HOST_TABLE_FUNCTION(Table, notifyListenersQueryKeys));
}
CVSDK_EXPORT CVSDKObject* CVSDKSqlPreparedStatement_initWithFunctions(
    const CVSDKSqlPreparedStatementFunctions* functions) {
  using Table = CVSDKSqlPreparedStatementFunctions;
  return initWithHostTable<SqlPreparedStatement, HostPreparedStatement>(
      __func__, functions, CORVANTA_HOST_TABLE_FUNCTION(Table, bindStringIndex_value),
      CORVANTA_HOST_TABLE_FUNCTION(Table, bindLongIndex_value),
      CORVANTA_HOST_TABLE_FUNCTION(Table, bindDoubleIndex_value),
      CORVANTA_HOST_TABLE_FUNCTION(Table, bindBytesIndex_value));
}
CVSDK_EXPORT CVSDKObject* CVSDKSqlCursor_initWithFunctions(const CVSDKSqlCursorFunctions* functions) {
  using Table = CVSDKSqlCursorFunctions;
  return initWithHostTable<SqlCursor, HostCursor>(
      __func__, functions, CORVANTA_HOST_TABLE_FUNCTION(Table, next),
      CORVANTA_HOST_TABLE_FUNCTION(Table, getStringIndex), CORVANTA_HOST_TABLE_FUNCTION(Table, getLongIndex),
      CORVANTA_HOST_TABLE_FUNCTION(Table, getDoubleIndex), CORVANTA_HOST_TABLE_FUNCTION(Table, getBytesIndex));
}
CVSDK_EXPORT CVSDKObject* CVSDKSqlSchema_initWithFunctions(const CVSDKSqlSchemaFunctions* functions) {
  return initWithHostTable<SqlSchema, HostSqlSchema>(
      __func__, functions, CORVANTA_HOST_TABLE_FUNCTION(CVSDKSqlSchemaFunctions, version),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKSqlSchemaFunctions, createDriver),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKSqlSchemaFunctions, migrateDriver_oldVersion_newVersion));
}

CVSDK_EXPORT CVSDKObject* CVSDKDatabaseDriverFactory_init(void) {
  return guard(__func__, kNone, [] {
    // The factory goes out under its own type so that sharedFromHost<DatabaseDriverFactory> finds
    // it.
    return sharedToHost(std::make_shared<DatabaseDriverFactory>(), cls::CVSDKDatabaseDriverFactory()).detach();
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKDatabaseDriverFactory_createDriver(CVSDKObject* self) {
  return guard(__func__, kNone, [&] {
    auto factory = sharedFromHost<DatabaseDriverFactory>(self, "self");
    return toHost(factory->createDriver()).detach();
  });
}

// ---- transactions ------------------------------------------------------------------------------------------

CVSDK_EXPORT void CVSDKSqlTransactions_transactionNoEnclosing_body(CVSDKObject* self, bool noEnclosing,
                                                                  CVSDKObject* body) {
  guard(__func__, [&] {
    // Any handle holding a Transacter works here, including a CVSDKCorvantaDatabaseQueries object.
    auto transacter = sharedFromHost<Transacter>(self, "self");
    // The body's class is checked before the transaction starts, so a wrong object opens no
    // transaction.
    as<FunctionObject>(body, "body");
    transacter->transaction(noEnclosing, [body](TransactionWithoutReturn& scope) {
      Ref<TransactionObject> handle;
      runHostBody(scope, body, handle);
      // A rollback the host asked for takes effect only here, after its body has returned.
      if (handle->rollbackRequested()) scope.rollback();
    });
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKSqlTransactions_transactionWithResultNoEnclosing_bodyWithReturn(
    CVSDKObject* self, bool noEnclosing, CVSDKObject* bodyWithReturn) {
  return guard(__func__, kNone, [&] {
    auto transacter = sharedFromHost<Transacter>(self, "self");
    as<FunctionObject>(bodyWithReturn, "bodyWithReturn");
    Any result = transacter->transactionWithResult<Any>(noEnclosing, [bodyWithReturn](TransactionWithReturn<Any>& scope) {
      Ref<TransactionObject> handle;
      Any answer = runHostBody(scope, bodyWithReturn, handle);
      // The host's rollback value goes to the scope; without a request the body's answer becomes
      // the transaction's result, whose reference is then handed to the caller.
      if (handle->rollbackRequested()) scope.rollback(handle->rollbackValue());
      return answer;
    });
    return result.detach();
  });
}

CVSDK_EXPORT void CVSDKTransaction_afterCommit(CVSDKObject* transaction, CVSDKObject* function) {
  guard(__func__, [&] {
    auto& t = as<TransactionObject>(transaction, "transaction");
    as<FunctionObject>(function, "function");
    // callbacks() fails once the transaction has ended; the function is retained so it stays alive
    // until the callback runs after commit.
    t.callbacks(__func__).afterCommit([f = Any::retain(function)] { callFunction(f.get(), "function", {}); });
  });
}
CVSDK_EXPORT void CVSDKTransaction_afterRollback(CVSDKObject* transaction, CVSDKObject* function) {
  guard(__func__, [&] {
    auto& t = as<TransactionObject>(transaction, "transaction");
    as<FunctionObject>(function, "function");
    t.callbacks(__func__).afterRollback([f = Any::retain(function)] { callFunction(f.get(), "function", {}); });
  });
}
CVSDK_EXPORT void CVSDKTransaction_rollback(CVSDKObject* transaction) {
  guard(__func__, [&] {
    auto& t = as<TransactionObject>(transaction, "transaction");
    // Called only for its check, so a rollback after the body has returned throws instead of being
    // recorded.
    t.callbacks(__func__);
    t.requestRollback(nullptr);
  });
}
CVSDK_EXPORT void CVSDKTransaction_rollbackValue(CVSDKObject* transaction, CVSDKObject* value) {
  guard(__func__, [&] {
    auto& t = as<TransactionObject>(transaction, "transaction");
    t.callbacks(__func__);
    // The value is retained until the export reads it after the body returns.
    t.requestRollback(Any::retain(value));
  });
}

// ---- query objects -------------------------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKExecutableQuery_executeAsOne(CVSDKObject* self) {
  // The row object's reference goes to the caller.
  return guard(__func__, kNone, [&] { return as<QueryObject>(self, "self").query().executeAsOne().detach(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKExecutableQuery_executeAsOneOrNull(CVSDKObject* self) {
  return guard(__func__, kNone, [&] {
    auto row = as<QueryObject>(self, "self").query().executeAsOneOrNull();
    // No row gives NULL; a row is handed over owned.
    return row ? row->detach() : nullptr;
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKExecutableQuery_executeAsList(CVSDKObject* self) {
  // All rows go out together as one host list.
  return guard(__func__, kNone,
               [&] { return make<ListObject>(as<QueryObject>(self, "self").query().executeAsList()).detach(); });
}

CVSDK_EXPORT CVSDKObject* CVSDKQueryListener_initWithFunctions(const CVSDKQueryListenerFunctions* functions) {
  return initFromHostTable(__func__, functions, [](const CVSDKQueryListenerFunctions& table) {
    required(table.queryResultsChanged, "queryResultsChanged");
    // The listener gets one handle through listenerToHost, the same path the driver uses, so both
    // find the same handle.
    return listenerToHost(std::make_shared<HostQueryListener>(table)).detach();
  });
}
CVSDK_EXPORT void CVSDKQueryListener_queryResultsChanged(CVSDKObject* listener) {
  guard(__func__, [&] { as<ListenerObject>(listener, "listener").listener()->queryResultsChanged(); });
}
CVSDK_EXPORT void CVSDKQuery_addListenerListener(CVSDKObject* self, CVSDKObject* listener) {
  guard(__func__, [&] {
    // listenable("self") rejects a plain executable query; the listener must be a ListenerObject,
    // as made by CVSDKQueryListener_initWithFunctions.
    as<QueryObject>(self, "self").listenable("self").addListener(as<ListenerObject>(listener, "listener").listener());
  });
}
CVSDK_EXPORT void CVSDKQuery_removeListenerListener(CVSDKObject* self, CVSDKObject* listener) {
  guard(__func__, [&] {
    as<QueryObject>(self, "self").listenable("self").removeListener(
        as<ListenerObject>(listener, "listener").listener());
  });
}

// ---- the database ----------------------------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKCorvantaDatabase_corvantaDatabaseQueries(CVSDKObject* self) {
  return guard(__func__, kNone, [&] {
    auto database = sharedFromHost<CorvantaDatabase>(self, "self");
    // The queries object is lent through `self`, not handed over.
    return self->lendObject(toHost(database->corvantaDatabaseQueries()).detach());
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKCorvantaDatabase_initWithFunctions(const CVSDKCorvantaDatabaseFunctions* functions) {
  return initWithHostTable<CorvantaDatabase, HostCorvantaDatabase>(
      __func__, functions, CORVANTA_HOST_TABLE_FUNCTION(CVSDKCorvantaDatabaseFunctions, corvantaDatabaseQueries),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKCorvantaDatabaseFunctions, transactionNoEnclosing_body));
}
CVSDK_EXPORT CVSDKObject* CVSDKCorvantaDatabaseCompanion_shared(void) {
  // Both companion accessors answer the same immortal object.
  return guard(__func__, kNone, [] { return databaseCompanion(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKCorvantaDatabaseCompanion_companion(void) {
  return guard(__func__, kNone, [] { return databaseCompanion(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKCorvantaDatabaseCompanion_invokeDriver_ProfileAdapter(CVSDKObject* self,
                                                                                   CVSDKObject* driver,
                                                                                   CVSDKObject* ProfileAdapter) {
  return guard(__func__, kNone, [&] {
    requireDatabaseCompanion(self);
    // The driver must be a SqlDriver handle, library or host; the adapter is copied out of its
    // handle.
    return toHost(CorvantaDatabase::invoke(sharedFromHost<SqlDriver>(driver, "driver"), adapterFromHost(ProfileAdapter)))
        .detach();
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKCorvantaDatabaseCompanion_Schema(CVSDKObject* self) {
  return guard(__func__, kNone, [&] {
    requireDatabaseCompanion(self);
    // Made once per process: the handle owns nothing, which is fine as the schema lives as long as
    // the process, and it is immortal so the host's releases never free it; const_cast because
    // Schema() yields a const reference.
    static CVSDKObject* const schema = [] {
      Any handle = toHost(unowned(const_cast<SqlSchema&>(CorvantaDatabase::Schema())));
      handle->makeImmortal();
      return handle.detach();
    }();
    return schema;
  });
}

// ---- the statements ---------------------------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKCorvantaDatabaseQueries_initWithDriver_ProfileAdapter(CVSDKObject* driver,
                                                                                   CVSDKObject* ProfileAdapter) {
  return guard(__func__, kNone, [&] {
    return toHost(std::make_shared<CorvantaDatabaseQueries>(sharedFromHost<SqlDriver>(driver, "driver"),
                                                            adapterFromHost(ProfileAdapter)))
        .detach();
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKCorvantaDatabaseQueries_getProfileSingle(CVSDKObject* self) {
  // With no mapper, rows come out as CVSDKProfile objects.
  return guard(__func__, kNone, [&] { return queryToHost(queriesOf(self)->getProfileSingle<Any>(rowMapper(nullptr))).detach(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKCorvantaDatabaseQueries_getProfileSingleMapper(CVSDKObject* self, CVSDKObject* mapper) {
  return guard(__func__, kNone, [&] {
    // required() rejects a NULL mapper, so this variant never falls back to CVSDKProfile rows.
    return queryToHost(queriesOf(self)->getProfileSingle<Any>(rowMapper(required(mapper, "mapper")))).detach();
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKCorvantaDatabaseQueries_getProfileValue_(CVSDKObject* self, const char* value) {
  return guard(__func__, kNone, [&] {
    // The value is required text; queryToHost picks the query's class from its compile-time type.
    return queryToHost(queriesOf(self)->getProfile<Any>(textFromHost(value, "value"), rowMapper(nullptr))).detach();
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKCorvantaDatabaseQueries_getProfileValue_mapper(CVSDKObject* self, const char* value,
                                                                             CVSDKObject* mapper) {
  return guard(__func__, kNone, [&] {
    return queryToHost(
               queriesOf(self)->getProfile<Any>(textFromHost(value, "value"), rowMapper(required(mapper, "mapper"))))
        .detach();
  });
}
CVSDK_EXPORT void CVSDKCorvantaDatabaseQueries_insertProfileEmail_name_notificationsEnabled_profilePicture_pushId_type(
    CVSDKObject* self, const char* email, const char* name, bool notificationsEnabled, const char* profilePicture,
    const char* pushId, CVSDKObject* type) {
  guard(__func__, [&] {
    // Only name, picture and push id may be NULL; email and type are required.
    queriesOf(self)->insertProfile(textFromHost(email, "email"), optionalTextFromHost(name), notificationsEnabled,
                                   optionalTextFromHost(profilePicture), optionalTextFromHost(pushId),
                                   fromHost<LocalType>(type, "type"));
  });
}
CVSDK_EXPORT void
CVSDKCorvantaDatabaseQueries_updateProfileEmail_name_notificationsEnabled_profilePicture_pushId_type_email_(
    CVSDKObject* self, const char* email, const char* name, bool notificationsEnabled, const char* profilePicture,
    const char* pushId, CVSDKObject* type, const char* email_) {
  guard(__func__, [&] {
    // Both email and email_ are required texts; email_ is passed last to updateProfile.
    queriesOf(self)->updateProfile(textFromHost(email, "email"), optionalTextFromHost(name), notificationsEnabled,
                                   optionalTextFromHost(profilePicture), optionalTextFromHost(pushId),
                                   fromHost<LocalType>(type, "type"), textFromHost(email_, "email_"));
  });
}
CVSDK_EXPORT void CVSDKCorvantaDatabaseQueries_deleteProfileEmail(CVSDKObject* self, const char* email) {
  guard(__func__, [&] { queriesOf(self)->deleteProfile(textFromHost(email, "email")); });
}
CVSDK_EXPORT CVSDKObject* CVSDKCorvantaDatabaseQueries_selectLastInsertedRowId(CVSDKObject* self) {
  return guard(__func__, kNone, [&] {
    auto queries = queriesOf(self);
    // Built here rather than by the queries object: the row mapper reads column 0 as a long and
    // raises NullValueException when it is NULL.
    auto query = std::make_shared<SimpleExecutableQuery<Any>>(
        CorvantaDatabaseQueries::selectLastInsertedRowIdId(), queries->driver(), CorvantaDatabaseQueries::kFileName,
        "selectLastInsertedRowId", CorvantaDatabaseQueries::selectLastInsertedRowIdSql(), [](SqlCursor& cursor) -> Any {
          auto v = cursor.getLong(0);
          if (!v) throw NullValueException();
          return toHost(*v);
        });
    // queryToHost chooses CVSDKQuery or CVSDKExecutableQuery from the compile-time type of
    // SimpleExecutableQuery<Any>.
    return queryToHost(std::move(query)).detach();
  });
}

// ---- the preferences store ---------------------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKDataStoreApi_settings(CVSDKObject* self) {
  return guard(__func__, kNone, [&] {
    auto api = sharedFromHost<DataStoreApi>(self, "self");
    // The flow is lent through `self`; a HostDataStoreApi answers the same flow object on every
    // call.
    return self->lendObject(toHost(api->settings()).detach());
  });
}
CVSDK_EXPORT void CVSDKDataStoreApi_saveSettings_completionHandler(CVSDKObject* self, CVSDKObject* settings,
                                                                   CVSDKErrorCompletionHandler completionHandler,
                                                                   void* context) {
  // The task the lambda answers is started and its outcome reported through completionHandler with
  // `context`.
  startOperation(__func__, completionHandler, context, [&] {
    auto api = sharedFromHost<DataStoreApi>(self, "self");
    return api->save(fromHost<AppInfo>(settings, "settings"));
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKDataStoreApi_initWithFunctions(const CVSDKDataStoreApiFunctions* functions) {
  return initWithHostTable<DataStoreApi, HostDataStoreApi>(
      __func__, functions, CORVANTA_HOST_TABLE_FUNCTION(CVSDKDataStoreApiFunctions, settings),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKDataStoreApiFunctions, saveSettings_completionHandler));
}

CVSDK_EXPORT CVSDKObject* CVSDKPreferencesStore_data(CVSDKObject* self) {
  return guard(__func__, kNone, [&] {
    auto store = sharedFromHost<PreferencesStore>(self, "self");
    return self->lendObject(flowToHost(store->data(), [](Preferences p) { return preferencesToHost(p); }).detach());
  });
}
CVSDK_EXPORT void CVSDKPreferencesStore_updateDataTransform_completionHandler(CVSDKObject* self,
                                                                              CVSDKObject* transform,
                                                                              CVSDKCompletionHandler completionHandler,
                                                                              void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto store = sharedFromHost<PreferencesStore>(self, "self");
    // Checked before the store is touched, so a wrong transform fails at once.
    as<FunctionObject>(transform, "transform");
    // Each time the store runs the change, the host's transform is called; the retained transform
    // lives as long as `change`.
    PreferencesStore::Transform change = [t = Any::retain(transform)](Preferences current) {
      return transformOnHost(t, std::move(current));
    };
    // The store's resulting content is converted back into a host dictionary for the completion
    // handler.
    return mapContent(store->updateData(std::move(change)));
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKPreferencesStore_initWithFunctions(const CVSDKPreferencesStoreFunctions* functions) {
  return initWithHostTable<PreferencesStore, HostPreferencesStore>(
      __func__, functions, CORVANTA_HOST_TABLE_FUNCTION(CVSDKPreferencesStoreFunctions, data),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKPreferencesStoreFunctions, updateDataTransform_completionHandler));
}

CVSDK_EXPORT CVSDKObject* CVSDKDataStoreSetupFunctions_getDataStoreProducePath(CVSDKObject* producePath) {
  return guard(__func__, kNone, [&] {
    as<FunctionObject>(producePath, "producePath");
    // The retained function is called with no arguments whenever getDataStore asks for the path,
    // and its answer must convert to a text.
    auto store = getDataStore([f = Any::retain(producePath)] {
      Any path = callFunction(f.get(), "producePath", {});
      return fromHost<std::string>(path.get(), "path");
    });
    return toHost(store).detach();
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKDataStoreSetup_iOSFunctions_createDataStore(void) {
  // The store comes from createDataStore with no input from the host; its reference goes to the
  // caller.
  return guard(__func__, kNone, [] { return toHost(createDataStore()).detach(); });
}

}  // extern "C"

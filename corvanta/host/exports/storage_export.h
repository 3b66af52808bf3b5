/*
 * Binds each storage type to the exported class that stands for it. Every specialisation supplies
 * only cls(), which returns the accessor of a class declared with CORVANTA_HOST_DECLARE_CLASS.
 * Profile goes through HostValue and the rest through HostShared, so Profile is the one type here
 * mapped as a value.
 */
#pragma once
// The storage family across the boundary: its classes and the traits through which other
// families convert its types (the database and the settings API are handed out and taken in
// by the container and the use cases).
#include <memory>
#include <string>

#include "corvanta/data/core/database/sql_driver.h"
#include "corvanta/data/core/datastore/data_store_api.h"
#include "corvanta/data/core/datastore/preferences_store.h"
#include "corvanta/database/corvanta_database.h"
#include "corvanta/database/profile.h"
#include "corvanta/host/classes.h"
#include "corvanta/host/convert.h"

// Thirteen classes are declared here, and the cls:: accessors used below name these declarations,
// so each declaration has to come before the specialisation that returns it.
CORVANTA_HOST_DECLARE_CLASS(CVSDKProfile)
CORVANTA_HOST_DECLARE_CLASS(CVSDKColumnAdapter)
CORVANTA_HOST_DECLARE_CLASS(CVSDKTypeColumnAdapter)
CORVANTA_HOST_DECLARE_CLASS(CVSDKProfileAdapter)
CORVANTA_HOST_DECLARE_CLASS(CVSDKSqlDriver)
CORVANTA_HOST_DECLARE_CLASS(CVSDKSqlSchema)
CORVANTA_HOST_DECLARE_CLASS(CVSDKSqlCursor)
CORVANTA_HOST_DECLARE_CLASS(CVSDKSqlPreparedStatement)
CORVANTA_HOST_DECLARE_CLASS(CVSDKSqlTransactions)
CORVANTA_HOST_DECLARE_CLASS(CVSDKCorvantaDatabase)
CORVANTA_HOST_DECLARE_CLASS(CVSDKCorvantaDatabaseQueries)
CORVANTA_HOST_DECLARE_CLASS(CVSDKDataStoreApi)
CORVANTA_HOST_DECLARE_CLASS(CVSDKPreferencesStore)

template <>
struct corvanta::host::HostValue<corvanta::Profile> {
  static const CVSDKClass& cls() { return cls::CVSDKProfile(); }
};

// Expands to a complete HostShared specialisation. It is undefined after its last use so that it
// does not reach the files that include this header.
#define CORVANTA_STORAGE_HOST_SHARED(Type, Class)              \
  template <>                                                  \
  struct corvanta::host::HostShared<Type> {                    \
    static const CVSDKClass& cls() { return cls::Class(); }    \
  };

// Transacter maps to CVSDKSqlTransactions and Profile::Adapter maps to CVSDKProfileAdapter, so an
// exported class name need not match the name of its core type.
CORVANTA_STORAGE_HOST_SHARED(corvanta::SqlDriver, CVSDKSqlDriver)
CORVANTA_STORAGE_HOST_SHARED(corvanta::SqlSchema, CVSDKSqlSchema)
CORVANTA_STORAGE_HOST_SHARED(corvanta::SqlCursor, CVSDKSqlCursor)
CORVANTA_STORAGE_HOST_SHARED(corvanta::SqlPreparedStatement, CVSDKSqlPreparedStatement)
CORVANTA_STORAGE_HOST_SHARED(corvanta::Transacter, CVSDKSqlTransactions)
CORVANTA_STORAGE_HOST_SHARED(corvanta::CorvantaDatabase, CVSDKCorvantaDatabase)
CORVANTA_STORAGE_HOST_SHARED(corvanta::CorvantaDatabaseQueries, CVSDKCorvantaDatabaseQueries)
CORVANTA_STORAGE_HOST_SHARED(corvanta::Profile::Adapter, CVSDKProfileAdapter)
CORVANTA_STORAGE_HOST_SHARED(corvanta::DataStoreApi, CVSDKDataStoreApi)
CORVANTA_STORAGE_HOST_SHARED(corvanta::PreferencesStore, CVSDKPreferencesStore)
#undef CORVANTA_STORAGE_HOST_SHARED

namespace corvanta {
using TypeAdapter = ColumnAdapter<LocalType, std::string>;
}
// TypeAdapter is only an alias, so this specialises HostShared for ColumnAdapter<LocalType,
// std::string> itself and gives that exact instantiation the class CVSDKColumnAdapter.
template <>
struct corvanta::host::HostShared<corvanta::TypeAdapter> {
  static const CVSDKClass& cls() { return cls::CVSDKColumnAdapter(); }
};

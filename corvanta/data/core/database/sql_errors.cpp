/*
 * Defines the qualified names of the SQL error kinds, and keeps SQLite's full result code in
 * SqliteException.
 */
#include "corvanta/data/core/database/sql_errors.h"

namespace corvanta {
namespace {
// The anonymous namespace keeps this prefix apart from other files' kPackage.
constexpr const char* kPackage = "com.ostrelvane.corvanta.sdk.data.core.database.";
}

// The extended code is stored whole; resultCode() masks it to the primary code.
SqliteException::SqliteException(int resultCode, const std::string& message)
    : Exception(std::optional<std::string>(message)), resultCode_(resultCode) {}

std::string SqliteException::qualifiedName() const { return std::string(kPackage) + "SqliteException"; }

std::string NullValueException::qualifiedName() const {
  return std::string(kPackage) + "NullValueException";
}

}  // namespace corvanta

#pragma once
// Error kinds of the SQL layer.
#include <string>

#include "corvanta/core/error/throwable.h"

namespace corvanta {

// A failure reported by SQLite, with its (extended) result code.
class SqliteException : public Exception {
 public:
  SqliteException(int resultCode, const std::string& message);
  std::string qualifiedName() const override;

  // The primary result code (SQLITE_CONSTRAINT, SQLITE_FULL, ...).
  int resultCode() const noexcept { return resultCode_ & 0xff; }
  int extendedResultCode() const noexcept { return resultCode_; }

 private:
  int resultCode_;
};

// A required value of a row (or of a one-row result) was NULL or missing.
CORVANTA_DECLARE_ERROR_KIND(NullValueException, UncheckedException);

}  // namespace corvanta

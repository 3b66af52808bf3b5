#include "corvanta/data/core/database/sql_driver.h"

#include <utility>
#include <vector>

namespace corvanta {
namespace {

// Each thread's innermost open transaction per driver. Only the owning thread reads or writes
// its list, so no lock is needed; entries live only while a transaction is open.
thread_local std::vector<std::pair<const SqlDriver*, Transaction*>> tlTransactions;

}  // namespace

Transaction* SqlDriver::threadTransaction() const noexcept {
  for (const auto& [driver, transaction] : tlTransactions) {
    if (driver == this) return transaction;
  }
  return nullptr;
}

void SqlDriver::setThreadTransaction(Transaction* level) {
  for (auto it = tlTransactions.begin(); it != tlTransactions.end(); ++it) {
    if (it->first != this) continue;
    if (level) it->second = level;
    else tlTransactions.erase(it);
    return;
  }
  if (level) tlTransactions.emplace_back(this, level);
}

}  // namespace corvanta

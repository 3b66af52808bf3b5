/*
 * Runs a body as one level of a driver transaction and settles how that level ends. The body's
 * outcome marks the level successful, and the level is then ended. The outermost level then
 * notifies table listeners and runs its commit hooks, or runs its rollback hooks. An inner level
 * instead hands its registered queries, pending tables and hooks up to its enclosing level. Errors
 * from the body or from ending the level are held and rethrown only after this bookkeeping.
 * notifyQueries defers table notifications while a transaction is open and sends them at once
 * otherwise.
 */
#include "corvanta/data/core/database/transacter.h"

#include <exception>

#include "corvanta/core/error/throwable.h"

namespace corvanta {

void TransacterImpl::transaction(bool noEnclosing, std::function<void(TransactionWithoutReturn&)> body) {
  // Checked before a level is opened, so a refused call leaves the enclosing one untouched.
  if (noEnclosing && driver_->currentTransaction() != nullptr) {
    throw IllegalStateException(std::optional<std::string>("Already in a transaction"));
  }
  std::unique_ptr<Transaction> transaction = driver_->newTransaction();
  Transaction* const enclosing = transaction->enclosingTransaction();

  // Held rather than propagated, so the level is still ended and merged before the error leaves.
  std::exception_ptr thrown;
  try {
    TransactionWithoutReturn scope(*transaction);
    body(scope);
    // Reached only when the body returns normally.
    transaction->successful = true;
  } catch (detail::RollbackSignal& signal) {
    // A rollback of this level ends quietly; one of an outer level keeps unwinding.
    if (signal.level != transaction.get()) thrown = std::current_exception();
  } catch (...) {
    thrown = std::current_exception();
  }

  // Taken before ending the level, because a failure while ending clears successful below, so the
  // commit test needs both.
  const bool committed = transaction->successful && transaction->childrenSuccessful;
  try {
    transaction->endTransaction(transaction->successful);
  } catch (...) {
    // An error from the body takes precedence over one raised while ending the level.
    if (!thrown) thrown = std::current_exception();
    transaction->successful = false;
  }

  if (enclosing == nullptr) {
    if (committed && transaction->successful) {
      if (!transaction->pendingTables.empty()) {
        driver_->notifyListeners(
            std::vector<std::string>(transaction->pendingTables.begin(), transaction->pendingTables.end()));
      }
      for (auto& hook : transaction->postCommitHooks) hook();
    } else {
      for (auto& hook : transaction->postRollbackHooks) hook();
    }
  } else {
    // One failed level spoils every level above it: an inner level ending unsuccessful sets the
    // enclosing childrenSuccessful to false, so the outermost level runs its rollback hooks.
    enclosing->childrenSuccessful =
        enclosing->childrenSuccessful && transaction->successful && transaction->childrenSuccessful;
    enclosing->registeredQueries.insert(transaction->registeredQueries.begin(),
                                        transaction->registeredQueries.end());
    enclosing->pendingTables.insert(transaction->pendingTables.begin(), transaction->pendingTables.end());
    // Moved up in order, so the outermost level runs the hooks of inner levels after its own
    // earlier ones.
    for (auto& hook : transaction->postCommitHooks) enclosing->postCommitHooks.push_back(std::move(hook));
    for (auto& hook : transaction->postRollbackHooks) enclosing->postRollbackHooks.push_back(std::move(hook));
  }

  if (thrown) std::rethrow_exception(thrown);
}

void TransacterImpl::notifyQueries(std::int32_t identifier,
                                   const std::function<std::vector<std::string>()>& tables) {
  if (Transaction* t = driver_->currentTransaction()) {
    // insert reports true only the first time, so `tables` is evaluated once per identifier per
    // transaction, even when the same statement runs twice in it.
    if (t->registeredQueries.insert(identifier).second) {
      for (auto& table : tables()) t->pendingTables.insert(std::move(table));
    }
  } else {
    driver_->notifyListeners(tables());
  }
}

}  // namespace corvanta

#pragma once
// Transactions over an SqlDriver: a nested call joins the enclosing transaction, `noEnclosing`
// refuses to run inside another one, and listeners of the tables written are told once, after
// the outermost commit (never after a rollback).
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvanta/data/core/database/sql_driver.h"

namespace corvanta {

namespace detail {
// Thrown by rollback() to unwind the body; caught by the transacter that started that level.
struct RollbackSignal {
  const Transaction* level;
  std::any value;
};
}  // namespace detail

class TransactionCallbacks {
 public:
  explicit TransactionCallbacks(Transaction& transaction) noexcept : transaction_(transaction) {}
  // Run after the outermost transaction commits / rolls back.
  void afterCommit(std::function<void()> fn) { transaction_.postCommitHooks.push_back(std::move(fn)); }
  void afterRollback(std::function<void()> fn) {
    transaction_.postRollbackHooks.push_back(std::move(fn));
  }
  Transaction& level() const noexcept { return transaction_; }

 protected:
  Transaction& transaction_;
};

class TransactionWithoutReturn : public TransactionCallbacks {
 public:
  using TransactionCallbacks::TransactionCallbacks;
  // Ends the body at once and rolls the transaction back.
  [[noreturn]] void rollback() { throw detail::RollbackSignal{&transaction_, {}}; }
};

template <class R>
class TransactionWithReturn : public TransactionCallbacks {
 public:
  using TransactionCallbacks::TransactionCallbacks;
  // Ends the body at once, rolls the transaction back and makes `value` the result.
  [[noreturn]] void rollback(R value) { throw detail::RollbackSignal{&transaction_, std::move(value)}; }
};

class Transacter {
 public:
  virtual ~Transacter() = default;

  // Runs `body` in a transaction; a nested call joins the enclosing one. With `noEnclosing`,
  // a call inside another transaction fails with "Already in a transaction".
  virtual void transaction(bool noEnclosing, std::function<void(TransactionWithoutReturn&)> body) = 0;

  // The same, answering the body's result (or the value given to rollback()).
  template <class R>
  R transactionWithResult(bool noEnclosing, std::function<R(TransactionWithReturn<R>&)> body) {
    std::optional<R> result;
    transaction(noEnclosing, [&](TransactionWithoutReturn& t) {
      TransactionWithReturn<R> scope(t.level());
      try {
        result.emplace(body(scope));
      } catch (detail::RollbackSignal& signal) {
        if (signal.level == &t.level()) result.emplace(std::any_cast<R>(std::move(signal.value)));
        throw;
      }
    });
    return std::move(*result);
  }
};

class TransacterImpl : public virtual Transacter {
 public:
  explicit TransacterImpl(std::shared_ptr<SqlDriver> driver) : driver_(std::move(driver)) {}

  void transaction(bool noEnclosing, std::function<void(TransactionWithoutReturn&)> body) override;

  const std::shared_ptr<SqlDriver>& driver() const noexcept { return driver_; }

 protected:
  // After a write: tells the listeners of the tables at once, or, inside a transaction,
  // registers them once per statement identifier for the outermost commit.
  void notifyQueries(std::int32_t identifier, const std::function<std::vector<std::string>()>& tables);

 private:
  std::shared_ptr<SqlDriver> driver_;
};

}  // namespace corvanta

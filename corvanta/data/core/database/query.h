#pragma once
// Query objects: a statement and a row mapper that run only when executed. A listenable query
// also lets listeners follow changes of the tables it reads.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvanta/core/error/throwable.h"
#include "corvanta/data/core/database/sql_driver.h"
#include "corvanta/data/core/database/sql_errors.h"

namespace corvanta {

template <class RowType>
class ExecutableQuery {
 public:
  using Mapper = std::function<RowType(SqlCursor&)>;

  explicit ExecutableQuery(Mapper mapper) : mapper_(std::move(mapper)) {}
  virtual ~ExecutableQuery() = default;

  const Mapper& mapper() const noexcept { return mapper_; }

  // Runs the statement and hands its cursor to `block`.
  virtual void execute(const std::function<void(SqlCursor&)>& block) const = 0;
  virtual std::string toString() const = 0;

  std::vector<RowType> executeAsList() const {
    std::vector<RowType> rows;
    execute([&](SqlCursor& cursor) {
      while (cursor.next()) rows.push_back(mapper_(cursor));
    });
    return rows;
  }

  // Exactly one row: none fails with a null-value error.
  RowType executeAsOne() const {
    auto row = executeAsOneOrNull();
    if (!row) throw NullValueException(std::optional<std::string>("ResultSet returned null for " + toString()));
    return std::move(*row);
  }

  // One row or none; more than one fails.
  std::optional<RowType> executeAsOneOrNull() const {
    std::optional<RowType> row;
    execute([&](SqlCursor& cursor) {
      if (!cursor.next()) return;
      row.emplace(mapper_(cursor));
      if (cursor.next()) {
        throw IllegalStateException(
            std::optional<std::string>("ResultSet returned more than 1 row for " + toString()));
      }
    });
    return row;
  }

 private:
  Mapper mapper_;
};

template <class RowType>
class Query : public ExecutableQuery<RowType> {
 public:
  using ExecutableQuery<RowType>::ExecutableQuery;
  virtual void addListener(std::shared_ptr<QueryListener> listener) = 0;
  virtual void removeListener(const std::shared_ptr<QueryListener>& listener) = 0;
};

// A listenable query without parameters on a fixed set of table keys. The texts are the
// statement's constants and must outlive the query.
template <class RowType>
class SimpleQuery final : public Query<RowType> {
 public:
  SimpleQuery(std::int32_t identifier, const std::vector<std::string>& queryKeys, std::shared_ptr<SqlDriver> driver,
              std::string_view fileName, std::string_view label, const std::string& sql,
              typename ExecutableQuery<RowType>::Mapper mapper)
      : Query<RowType>(std::move(mapper)),
        identifier_(identifier),
        queryKeys_(queryKeys),
        driver_(std::move(driver)),
        fileName_(fileName),
        label_(label),
        sql_(sql) {}

  void execute(const std::function<void(SqlCursor&)>& block) const override {
    driver_->executeQuery(identifier_, sql_, block, 0);
  }
  void addListener(std::shared_ptr<QueryListener> listener) override {
    driver_->addListener(queryKeys_, std::move(listener));
  }
  void removeListener(const std::shared_ptr<QueryListener>& listener) override {
    driver_->removeListener(queryKeys_, listener);
  }
  std::string toString() const override { return std::string(fileName_) + ":" + std::string(label_); }

 private:
  std::int32_t identifier_;
  const std::vector<std::string>& queryKeys_;
  std::shared_ptr<SqlDriver> driver_;
  std::string_view fileName_;
  std::string_view label_;
  const std::string& sql_;
};

// A query without parameters that cannot be listened to. The texts must outlive the query.
template <class RowType>
class SimpleExecutableQuery final : public ExecutableQuery<RowType> {
 public:
  SimpleExecutableQuery(std::int32_t identifier, std::shared_ptr<SqlDriver> driver, std::string_view fileName,
                        std::string_view label, const std::string& sql,
                        typename ExecutableQuery<RowType>::Mapper mapper)
      : ExecutableQuery<RowType>(std::move(mapper)),
        identifier_(identifier),
        driver_(std::move(driver)),
        fileName_(fileName),
        label_(label),
        sql_(sql) {}

  void execute(const std::function<void(SqlCursor&)>& block) const override {
    driver_->executeQuery(identifier_, sql_, block, 0);
  }
  std::string toString() const override { return std::string(fileName_) + ":" + std::string(label_); }

 private:
  std::int32_t identifier_;
  std::shared_ptr<SqlDriver> driver_;
  std::string_view fileName_;
  std::string_view label_;
  const std::string& sql_;
};

}  // namespace corvanta

#pragma once
// Every statement of the profile cache, with its exact SQL text and parameter order.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "corvanta/data/core/database/query.h"
#include "corvanta/data/core/database/sql_errors.h"
#include "corvanta/data/core/database/transacter.h"
#include "corvanta/database/profile.h"

namespace corvanta {

class CorvantaDatabaseQueries : public TransacterImpl {
 public:
  static constexpr const char* kFileName = "CorvantaDatabase.sq";
  static constexpr const char* kTableKey = "Profile";

  // A row's six columns in table order.
  template <class T>
  using ProfileMapper = std::function<T(std::string email, std::optional<std::string> name,
                                        bool notificationsEnabled, std::optional<std::string> profilePicture,
                                        std::optional<std::string> pushId, LocalType type)>;

  // A statement's identifier: the text hash of "<package>:CorvantaDatabase.sq:<label>".
  static std::int32_t identifierOf(const std::string& label);
  static std::int32_t getProfileSingleId();
  static std::int32_t getProfileId();
  static std::int32_t insertProfileId();
  static std::int32_t updateProfileId();
  static std::int32_t deleteProfileId();
  static std::int32_t selectLastInsertedRowIdId();
  static std::int32_t deleteOtherProfilesId();
  static std::int32_t upsertProfileId();

  static const std::string& getProfileSingleSql();
  static const std::string& getProfileSql();
  static const std::string& insertProfileSql();
  static const std::string& updateProfileSql();
  static const std::string& deleteProfileSql();
  static const std::string& selectLastInsertedRowIdSql();
  static const std::string& deleteOtherProfilesSql();
  static const std::string& upsertProfileSql();
  // The table keys every statement reads or writes: "Profile".
  static const std::vector<std::string>& tableKeys();

  CorvantaDatabaseQueries(std::shared_ptr<SqlDriver> driver, Profile::Adapter ProfileAdapter)
      : TransacterImpl(std::move(driver)), profileAdapter_(std::move(ProfileAdapter)) {}

  const Profile::Adapter& ProfileAdapter() const noexcept { return profileAdapter_; }

  // The listenable query for the row whose e-mail ends with `value`.
  template <class T>
  class GetProfileQuery final : public Query<T> {
   public:
    GetProfileQuery(std::string value, const CorvantaDatabaseQueries& queries, typename Query<T>::Mapper mapper)
        : Query<T>(std::move(mapper)), value_(std::move(value)), driver_(queries.driver()) {}

    const std::string& value() const noexcept { return value_; }

    std::string toString() const override { return std::string(kFileName) + ":getProfile"; }
    void execute(const std::function<void(SqlCursor&)>& block) const override {
      driver_->executeQuery(getProfileId(), getProfileSql(), block, 1,
                            [this](SqlPreparedStatement& s) { s.bindString(0, value_); });
    }
    void addListener(std::shared_ptr<QueryListener> listener) override {
      driver_->addListener(tableKeys(), std::move(listener));
    }
    void removeListener(const std::shared_ptr<QueryListener>& listener) override {
      driver_->removeListener(tableKeys(), listener);
    }

   private:
    std::string value_;
    std::shared_ptr<SqlDriver> driver_;
  };

  template <class T>
  std::shared_ptr<Query<T>> getProfileSingle(ProfileMapper<T> mapper) const {
    return std::make_shared<SimpleQuery<T>>(getProfileSingleId(), tableKeys(), driver(), kFileName,
                                            "getProfileSingle", getProfileSingleSql(),
                                            rowMapper(std::move(mapper)));
  }
  std::shared_ptr<Query<Profile>> getProfileSingle() const { return getProfileSingle<Profile>(profileRow()); }

  template <class T>
  std::shared_ptr<Query<T>> getProfile(std::string value, ProfileMapper<T> mapper) const {
    return std::make_shared<GetProfileQuery<T>>(std::move(value), *this, rowMapper(std::move(mapper)));
  }
  std::shared_ptr<Query<Profile>> getProfile(std::string value) const {
    return getProfile<Profile>(std::move(value), profileRow());
  }

  void insertProfile(const std::string& email, const std::optional<std::string>& name, bool notificationsEnabled,
                     const std::optional<std::string>& profilePicture, const std::optional<std::string>& pushId,
                     LocalType type);
  // `email_` is the key of the row to change; `email` its new key.
  void updateProfile(const std::string& email, const std::optional<std::string>& name, bool notificationsEnabled,
                     const std::optional<std::string>& profilePicture, const std::optional<std::string>& pushId,
                     LocalType type, const std::string& email_);
  void deleteProfile(const std::string& email);
  // The library's own (not exported): removes every row whose e-mail is not `email`; listeners are
  // told only when a row went. Answers how many went.
  std::int64_t deleteOtherProfiles(const std::string& email);

  // The library's own write of an answered profile (not exported): makes it the table's one row.
  // Rows of other e-mails go; the row of its e-mail is inserted, or rewritten when any column
  // differs. Run inside a transaction so the outcome is decided there; listeners are told only
  // when a row changed. Answers whether one did.
  bool keepOnlyProfile(const std::string& email, const std::optional<std::string>& name, bool notificationsEnabled,
                       const std::optional<std::string>& profilePicture, const std::optional<std::string>& pushId,
                       LocalType type);

  std::shared_ptr<ExecutableQuery<std::int64_t>> selectLastInsertedRowId() const;

 private:
  static ProfileMapper<Profile> profileRow() {
    return [](std::string email, std::optional<std::string> name, bool notificationsEnabled,
              std::optional<std::string> profilePicture, std::optional<std::string> pushId, LocalType type) {
      return Profile(std::move(email), std::move(name), notificationsEnabled, std::move(profilePicture),
                     std::move(pushId), type);
    };
  }

  // Reads the six columns in table order; a NULL in a required column fails the mapping.
  template <class T>
  typename Query<T>::Mapper rowMapper(ProfileMapper<T> mapper) const {
    auto typeAdapter = profileAdapter_.typeAdapter();
    return [mapper = std::move(mapper), typeAdapter](SqlCursor& cursor) -> T {
      auto email = required(cursor.getString(0));
      auto name = cursor.getString(1);
      const bool notificationsEnabled = required(cursor.getLong(2)) == 1;
      auto profilePicture = cursor.getString(3);
      auto pushId = cursor.getString(4);
      const LocalType type = typeAdapter->decode(required(cursor.getString(5)));
      return mapper(std::move(email), std::move(name), notificationsEnabled, std::move(profilePicture),
                    std::move(pushId), type);
    };
  }

  // Binds the six columns in table order to parameters 0 to 5.
  void bindProfileColumns(SqlPreparedStatement& statement, const std::string& email,
                          const std::optional<std::string>& name, bool notificationsEnabled,
                          const std::optional<std::string>& profilePicture, const std::optional<std::string>& pushId,
                          LocalType type) const;

  template <class V>
  static V required(std::optional<V> value) {
    if (!value) throw NullValueException();
    return std::move(*value);
  }

  Profile::Adapter profileAdapter_;
};

}  // namespace corvanta

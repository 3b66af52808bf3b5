/*
 * Holds one cached profile row as an immutable value whose six columns are in table order,
 * together with the adapter bundle that converts the LocalType column to and from its stored
 * string. Query row mappers build Profile values from cursor rows. TypeColumnAdapter stores an
 * entry by its name and reads it back with valueOf.
 */
#pragma once
// One row of the local profile cache table.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "corvanta/data/core/database/sql_driver.h"
#include "corvanta/models/local/local_type.h"

namespace corvanta {

class Profile {
 public:
  // The column adapters of the row.
  class Adapter {
   public:
    // The adapter is held through a shared pointer, so the queries object and every row mapper
    // built from one Adapter use the same instance.
    explicit Adapter(std::shared_ptr<const ColumnAdapter<LocalType, std::string>> typeAdapter)
        : typeAdapter_(std::move(typeAdapter)) {}
    const std::shared_ptr<const ColumnAdapter<LocalType, std::string>>& typeAdapter() const noexcept {
      return typeAdapter_;
    }

   private:
    std::shared_ptr<const ColumnAdapter<LocalType, std::string>> typeAdapter_;
  };

  // name, profilePicture and pushId may be absent and are stored as NULL. email and type are
  // always present, and rowMapper rejects a row where either one is NULL.
  Profile(std::string email, std::optional<std::string> name, bool notificationsEnabled,
          std::optional<std::string> profilePicture, std::optional<std::string> pushId, LocalType type)
      : email_(std::move(email)),
        name_(std::move(name)),
        notificationsEnabled_(notificationsEnabled),
        profilePicture_(std::move(profilePicture)),
        pushId_(std::move(pushId)),
        type_(type) {}

  const std::string& email() const noexcept { return email_; }
  const std::optional<std::string>& name() const noexcept { return name_; }
  bool notificationsEnabled() const noexcept { return notificationsEnabled_; }
  const std::optional<std::string>& profilePicture() const noexcept { return profilePicture_; }
  const std::optional<std::string>& pushId() const noexcept { return pushId_; }
  LocalType type() const noexcept { return type_; }

  // Builds a new Profile from the arguments alone: none of this object's fields are carried over,
  // so every column has to be passed.
  Profile copy(std::string email, std::optional<std::string> name, bool notificationsEnabled,
               std::optional<std::string> profilePicture, std::optional<std::string> pushId,
               LocalType type) const {
    return Profile(std::move(email), std::move(name), notificationsEnabled, std::move(profilePicture),
                   std::move(pushId), type);
  }

  std::int32_t hashCode() const noexcept;
  std::string toString() const;
  friend bool operator==(const Profile& a, const Profile& b);

 private:
  std::string email_;
  std::optional<std::string> name_;
  // Stored as INTEGER; rowMapper reads it back as true only when the value is 1.
  bool notificationsEnabled_;
  std::optional<std::string> profilePicture_;
  std::optional<std::string> pushId_;
  LocalType type_;
};

// Stores a LocalType by its entry name.
class TypeColumnAdapter final : public ColumnAdapter<LocalType, std::string> {
 public:
  // Has to stay the inverse of encode, so that rows read back with the type they were written
  // with.
  LocalType decode(const std::string& databaseValue) const override { return LocalType::valueOf(databaseValue); }
  std::string encode(const LocalType& value) const override { return std::string(value.name()); }
};

}  // namespace corvanta

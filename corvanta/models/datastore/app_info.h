/*
 * Holds the saved settings as an immutable value: the first-run flag, an optional token and the
 * account type. Equality, hashing and the text form are defined out of line.
 */
#pragma once
// The settings record: first-run flag, the last ID token saved and the account type.
#include <cstdint>
#include <optional>
#include <string>

#include "corvanta/models/local/local_type.h"

namespace corvanta {

class AppInfo {
 public:
  AppInfo(bool isFirstTime, std::optional<std::string> token, LocalType localType)
      : isFirstTime_(isFirstTime), token_(std::move(token)), localType_(localType) {}

  bool isFirstTime() const noexcept { return isFirstTime_; }
  const std::optional<std::string>& token() const noexcept { return token_; }
  LocalType localType() const noexcept { return localType_; }

  // Builds a fresh record from all three arguments; no field is taken from this one.
  AppInfo copy(bool isFirstTime, std::optional<std::string> token, LocalType localType) const {
    return AppInfo(isFirstTime, std::move(token), localType);
  }

  std::int32_t hashCode() const noexcept;
  std::string toString() const;
  friend bool operator==(const AppInfo& a, const AppInfo& b);

 private:
  bool isFirstTime_;
  // Absent when no token has been saved.
  std::optional<std::string> token_;
  LocalType localType_;
};

}  // namespace corvanta

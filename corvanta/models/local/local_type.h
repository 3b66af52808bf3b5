#pragma once
// The account type in its stored form: the entry names are what the SQL cache and the
// preferences file keep.
#include <array>
#include <string_view>

#include "corvanta/models/enumeration.h"

namespace corvanta {

class LocalType final : public Enumeration<LocalType> {
 public:
  static const LocalType REGULAR;
  static const LocalType PREMIUM;

  static constexpr std::array<std::string_view, 2> kNames{"REGULAR", "PREMIUM"};
  static constexpr std::string_view kQualifiedName = "com.ostrelvane.corvanta.sdk.models.local.LocalType";

  // The entry whose name is exactly `name`; IllegalArgumentException "Invalid enum value name: "
  // + name otherwise.
  static LocalType valueOf(std::string_view name);

 private:
  friend class Enumeration<LocalType>;
  constexpr explicit LocalType(std::int32_t ordinal) noexcept : Enumeration(ordinal) {}
};

inline constexpr LocalType LocalType::REGULAR{0};
inline constexpr LocalType LocalType::PREMIUM{1};

}  // namespace corvanta

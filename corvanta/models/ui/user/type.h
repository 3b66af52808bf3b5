#pragma once
// The account type in its display form, as handed to the host.
#include <array>
#include <string_view>

#include "corvanta/models/enumeration.h"

namespace corvanta {

class Type final : public Enumeration<Type> {
 public:
  static const Type Regular;
  static const Type Premium;

  static constexpr std::array<std::string_view, 2> kNames{"Regular", "Premium"};
  static constexpr std::string_view kQualifiedName = "com.ostrelvane.corvanta.sdk.models.ui.user.Type";

 private:
  friend class Enumeration<Type>;
  constexpr explicit Type(std::int32_t ordinal) noexcept : Enumeration(ordinal) {}
};

inline constexpr Type Type::Regular{0};
inline constexpr Type Type::Premium{1};

}  // namespace corvanta

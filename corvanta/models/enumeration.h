#pragma once
// Shared shape of the library's enumerations: fixed entries with a name and an ordinal, `entries`
// (one list made once) and `values` (a new array on every call), entries compared by ordinal.
//
// A concrete enumeration derives as `class LocalType : public Enumeration<LocalType>` and provides
// `static constexpr std::array<std::string_view, N> kNames` and `kQualifiedName`.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corvanta/core/no_destroy.h"
#include "corvanta/core/text/text.h"

namespace corvanta {

template <class Self>
class Enumeration {
 public:
  constexpr std::int32_t ordinal() const noexcept { return ordinal_; }
  std::string_view name() const noexcept { return Self::kNames[static_cast<std::size_t>(ordinal_)]; }
  std::string toString() const { return std::string(name()); }

  // Stable for the life of the process (in fact for every process): derived from the type's
  // qualified name and the entry's name, so entries of different enumerations rarely collide.
  std::int32_t hashCode() const noexcept {
    const auto typeHash = static_cast<std::uint32_t>(text::hash(Self::kQualifiedName));
    const auto nameHash = static_cast<std::uint32_t>(text::hash(name()));
    return static_cast<std::int32_t>(typeHash * 31u + nameHash);
  }

  // The entries in declaration order; the same list on every call, for the whole process (also
  // while it exits: a pool thread may still be reading a value).
  static const std::vector<Self>& entries() {
    static const NoDestroy<std::vector<Self>> list(makeValues());
    return *list;
  }
  // A new array of the entries in declaration order on every call.
  static std::vector<Self> values() { return makeValues(); }

  friend constexpr bool operator==(const Self& a, const Self& b) noexcept {
    return a.ordinal() == b.ordinal();
  }
  friend constexpr std::strong_ordering operator<=>(const Self& a, const Self& b) noexcept {
    return a.ordinal() <=> b.ordinal();
  }

 protected:
  constexpr explicit Enumeration(std::int32_t ordinal) noexcept : ordinal_(ordinal) {}

 private:
  static std::vector<Self> makeValues() {
    std::vector<Self> out;
    out.reserve(Self::kNames.size());
    for (std::size_t i = 0; i < Self::kNames.size(); ++i) out.push_back(Self(static_cast<std::int32_t>(i)));
    return out;
  }

  std::int32_t ordinal_;
};

}  // namespace corvanta

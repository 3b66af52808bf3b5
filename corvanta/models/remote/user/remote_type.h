#pragma once
// The account type in its wire form: "regular" and "premium" on the wire.
#include <array>
#include <string_view>
#include <vector>

#include "corvanta/data/core/json/serializer.h"
#include "corvanta/models/enumeration.h"

namespace corvanta {

class RemoteType final : public Enumeration<RemoteType> {
 public:
  static const RemoteType REGULAR;
  static const RemoteType PREMIUM;

  static constexpr std::array<std::string_view, 2> kNames{"REGULAR", "PREMIUM"};
  static constexpr std::string_view kQualifiedName = "com.ostrelvane.corvanta.sdk.models.remote.user.RemoteType";

  // Created once, on first request.
  static const json::Serializer<RemoteType>& serializer();
  // The type takes no type arguments: the list is ignored and the same serializer comes back.
  static const json::Serializer<RemoteType>& serializer(const std::vector<const json::AnySerializer*>& typeParamsSerializers);

 private:
  friend class Enumeration<RemoteType>;
  constexpr explicit RemoteType(std::int32_t ordinal) noexcept : Enumeration(ordinal) {}
};

inline constexpr RemoteType RemoteType::REGULAR{0};
inline constexpr RemoteType RemoteType::PREMIUM{1};

}  // namespace corvanta

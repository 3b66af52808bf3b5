/*
 * Converts the account type between its stored, display and wire forms. Each conversion tests only
 * for the premium entry, and every other value goes to the regular one.
 */
#include "corvanta/models/mappers/type_mappers.h"

namespace corvanta {

// Testing only for PREMIUM means any entry that is not PREMIUM maps to the regular entry.
Type toType(LocalType localType) noexcept {
  return localType == LocalType::PREMIUM ? Type::Premium : Type::Regular;
}

RemoteType toRemoteType(LocalType localType) noexcept {
  return localType == LocalType::PREMIUM ? RemoteType::PREMIUM : RemoteType::REGULAR;
}

LocalType toLocalType(Type type) noexcept {
  return type == Type::Premium ? LocalType::PREMIUM : LocalType::REGULAR;
}

RemoteType toRemoteType(Type type) noexcept {
  return type == Type::Premium ? RemoteType::PREMIUM : RemoteType::REGULAR;
}

LocalType toLocalType(RemoteType remoteType) noexcept {
  return remoteType == RemoteType::PREMIUM ? LocalType::PREMIUM : LocalType::REGULAR;
}

Type toType(RemoteType remoteType) noexcept {
  return remoteType == RemoteType::PREMIUM ? Type::Premium : Type::Regular;
}

}  // namespace corvanta

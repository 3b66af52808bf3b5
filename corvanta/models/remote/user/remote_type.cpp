/*
 * Supplies the one JSON serializer of the wire account type, built on the first call and never
 * destroyed.
 */
#include "corvanta/models/remote/user/remote_type.h"

#include <string>

#include "corvanta/core/no_destroy.h"
#include "corvanta/data/core/json/enum_serializer.h"

namespace corvanta {

const json::Serializer<RemoteType>& RemoteType::serializer() {
  // The wire texts, listed in the order of the entries REGULAR and PREMIUM.
  static const NoDestroy<json::EnumSerializer<RemoteType>> instance(std::string(kQualifiedName),
                                                                   std::vector<std::string>{"regular", "premium"});
  return *instance;
}

const json::Serializer<RemoteType>& RemoteType::serializer(const std::vector<const json::AnySerializer*>&) {
  return serializer();
}

}  // namespace corvanta

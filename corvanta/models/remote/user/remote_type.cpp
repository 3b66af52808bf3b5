#include "corvanta/models/remote/user/remote_type.h"

#include <string>

#include "corvanta/data/core/json/enum_serializer.h"

namespace corvanta {

const json::Serializer<RemoteType>& RemoteType::serializer() {
  static const json::EnumSerializer<RemoteType> instance(std::string(kQualifiedName), {"regular", "premium"});
  return instance;
}

const json::Serializer<RemoteType>& RemoteType::serializer(const std::vector<const json::AnySerializer*>&) {
  return serializer();
}

}  // namespace corvanta

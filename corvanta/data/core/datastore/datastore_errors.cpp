/*
 * Gives both preferences-store error kinds their qualified names: the shared prefix followed by
 * the kind's own name.
 */
#include "corvanta/data/core/datastore/datastore_errors.h"

namespace corvanta {
namespace {
constexpr const char* kPackage = "com.ostrelvane.corvanta.sdk.data.core.datastore.";
}

std::string CorruptionException::qualifiedName() const { return std::string(kPackage) + "CorruptionException"; }
std::string InvalidProtocolBufferException::qualifiedName() const {
  return std::string(kPackage) + "InvalidProtocolBufferException";
}

}  // namespace corvanta

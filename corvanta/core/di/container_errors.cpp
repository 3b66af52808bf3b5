/*
 * Builds the container's exception messages and gives each type a qualified name made of one
 * shared prefix followed by its class name.
 */
#include "corvanta/core/di/container_errors.h"

#include <optional>

namespace corvanta {
namespace {
constexpr const char* kDiPackage = "com.ostrelvane.corvanta.sdk.core.di.";
}  // namespace

// The two start-state errors carry fixed messages; the look-up and creation errors take theirs
// from the caller.
ContainerNotStartedException::ContainerNotStartedException()
    : IllegalStateException(std::optional<std::string>("The object container has not been started")) {}

ContainerAlreadyStartedException::ContainerAlreadyStartedException()
    : IllegalStateException(
          std::optional<std::string>("The object container has already been started")) {}

// The prefix constant is joined with the literal class name on every call.
std::string ContainerNotStartedException::qualifiedName() const {
  return std::string(kDiPackage) + "ContainerNotStartedException";
}
std::string ContainerAlreadyStartedException::qualifiedName() const {
  return std::string(kDiPackage) + "ContainerAlreadyStartedException";
}
std::string NoDefinitionFoundException::qualifiedName() const {
  return std::string(kDiPackage) + "NoDefinitionFoundException";
}
std::string InstanceCreationException::qualifiedName() const {
  return std::string(kDiPackage) + "InstanceCreationException";
}

}  // namespace corvanta

#pragma once
// The container's failures. Every one belongs to the exception base, so the host boundary and
// the use cases treat them like any other library error.
#include <exception>
#include <string>

#include "corvanta/core/error/throwable.h"

namespace corvanta {

// A look-up or `getContainer` before `SetupDi::initContainer` has run.
class ContainerNotStartedException : public IllegalStateException {
 public:
  ContainerNotStartedException();
  std::string qualifiedName() const override;
};

// A second start: the running container stays as it is.
class ContainerAlreadyStartedException : public IllegalStateException {
 public:
  ContainerAlreadyStartedException();
  std::string qualifiedName() const override;
};

// No definition under the asked key (type and qualifier); the message names both.
class NoDefinitionFoundException : public Exception {
 public:
  using Exception::Exception;
  std::string qualifiedName() const override;
};

// A creation function failed; the message names the definition, the cause is the failure.
// Creations nested inside each other wrap once per level, outermost first.
class InstanceCreationException : public Exception {
 public:
  using Exception::Exception;
  std::string qualifiedName() const override;
};

}  // namespace corvanta

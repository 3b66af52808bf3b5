#pragma once
// Exported for hosts; nothing in the library raises it.
#include <string>

#include "corvanta/core/error/throwable.h"

namespace corvanta {

class MissingException : public Exception {
 public:
  MissingException() = default;
  std::string qualifiedName() const override;
};

}  // namespace corvanta

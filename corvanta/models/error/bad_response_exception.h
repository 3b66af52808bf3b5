#pragma once
// Exported for hosts; nothing in the library raises it. The message is the cause's text form.
#include <exception>
#include <string>

#include "corvanta/core/error/throwable.h"

namespace corvanta {

class BadResponseException : public Exception {
 public:
  explicit BadResponseException(std::exception_ptr exception) : Exception(std::move(exception)) {}
  std::string qualifiedName() const override;
};

}  // namespace corvanta

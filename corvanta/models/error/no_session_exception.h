#pragma once
// No signed-in user, no ID token, or a failed profile fetch; may carry the underlying error,
// whose text form becomes the message.
#include <exception>
#include <string>

#include "corvanta/core/error/throwable.h"

namespace corvanta {

class NoSessionException : public Exception {
 public:
  explicit NoSessionException(std::exception_ptr exception = nullptr) : Exception(std::move(exception)) {}
  std::string qualifiedName() const override;
};

}  // namespace corvanta

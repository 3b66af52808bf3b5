#pragma once
// Verification e-mail requested with nobody signed in.
#include <string>

#include "corvanta/core/error/throwable.h"

namespace corvanta {

class EmailVerificationNoSentException : public Exception {
 public:
  EmailVerificationNoSentException() = default;
  std::string qualifiedName() const override;
};

}  // namespace corvanta

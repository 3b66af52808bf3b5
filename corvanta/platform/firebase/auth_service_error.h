#pragma once
// An error reported by Firebase Authentication, as the service's own SDK would hand it over: the
// error domain text, the numeric code and the description (the service's message, or the
// transport's text when no answer came).
#include <string>

#include "corvanta/core/error/throwable.h"

namespace corvanta {

class AuthServiceError : public Exception {
 public:
  AuthServiceError(std::string domain, int code, std::string description);

  const std::string& domain() const noexcept { return domain_; }
  int code() const noexcept { return code_; }
  const std::string& description() const noexcept { return description_; }
  std::string qualifiedName() const override;

 private:
  std::string domain_;
  int code_;
  std::string description_;
};

// An error of the Auth error domain.
AuthServiceError authServiceError(int code, std::string description);

}  // namespace corvanta

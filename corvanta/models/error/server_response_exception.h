#pragma once
// A backend answer with a status outside 200..299, with its decoded error body. Unlike the other
// errors of the library it is a value: equal status and body make equal exceptions.
#include <cstdint>
#include <string>

#include "corvanta/core/error/throwable.h"
#include "corvanta/models/error/error_response.h"

namespace corvanta {

class ServerResponseException : public Exception {
 public:
  ServerResponseException(std::int32_t httpCode, ErrorResponse errorResponse)
      : httpCode_(httpCode), errorResponse_(std::move(errorResponse)) {}

  std::int32_t httpCode() const noexcept { return httpCode_; }
  const ErrorResponse& errorResponse() const noexcept { return errorResponse_; }

  ServerResponseException copy(std::int32_t httpCode, ErrorResponse errorResponse) const {
    return ServerResponseException(httpCode, std::move(errorResponse));
  }

  std::string qualifiedName() const override;
  // "ServerResponseException(httpCode=404, errorResponse=ErrorResponse(...))"
  std::string toString() const override;
  bool equals(const Throwable& other) const noexcept override;
  std::int32_t hashCode() const noexcept override;

 private:
  std::int32_t httpCode_;
  ErrorResponse errorResponse_;
};

}  // namespace corvanta

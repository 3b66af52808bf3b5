/*
 * Supplies qualified names for the library's model exceptions, each formed as the shared package
 * prefix plus the class name. It also gives ServerResponseException value behavior: its text form,
 * equality and hash all come from the status and the body.
 */
#include "corvanta/core/model/value.h"
#include "corvanta/models/error/bad_response_exception.h"
#include "corvanta/models/error/email_verification_no_sent_exception.h"
#include "corvanta/models/error/missing_exception.h"
#include "corvanta/models/error/no_session_exception.h"
#include "corvanta/models/error/server_response_exception.h"

namespace corvanta {
namespace {
constexpr const char* kPackage = "com.ostrelvane.corvanta.sdk.models.error.";
}

std::string NoSessionException::qualifiedName() const { return std::string(kPackage) + "NoSessionException"; }

std::string EmailVerificationNoSentException::qualifiedName() const {
  return std::string(kPackage) + "EmailVerificationNoSentException";
}

std::string BadResponseException::qualifiedName() const { return std::string(kPackage) + "BadResponseException"; }

std::string MissingException::qualifiedName() const { return std::string(kPackage) + "MissingException"; }

std::string ServerResponseException::qualifiedName() const {
  return std::string(kPackage) + "ServerResponseException";
}

std::string ServerResponseException::toString() const {
  RecordText text("ServerResponseException");
  text.field("httpCode", httpCode_).field("errorResponse", errorResponse_);
  return std::move(text).str();
}

// The status is compared first. The body comparison is wrapped because it may allocate inside a
// noexcept method, so an allocation failure reads as unequal.
bool ServerResponseException::equals(const Throwable& other) const noexcept {
  if (this == &other) return true;
  const auto* that = dynamic_cast<const ServerResponseException*>(&other);
  if (that == nullptr || httpCode_ != that->httpCode_) return false;
  try {
    return errorResponse_ == that->errorResponse_;
  } catch (...) {
    return false;  // comparing texts may allocate
  }
}

// Hashes the same two fields that equality compares, so equal exceptions hash alike.
std::int32_t ServerResponseException::hashCode() const noexcept {
  return hashFields(httpCode_, errorResponse_);
}

}  // namespace corvanta

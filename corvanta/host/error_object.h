#pragma once
// CVSDKError: an error as the host passes it around, and the rules that turn library errors
// into CVSDKErrors (outbound) and CVSDKErrors into library errors (inbound).
#include <cstdint>
#include <exception>
#include <string>

#include "corvanta/core/error/throwable.h"
#include "corvanta/host/collections.h"

namespace corvanta::host {

inline constexpr const char* kErrorDomain = "CorvantaSDKError";
inline constexpr const char* kExceptionKey = kErrorDomain;
inline constexpr const char* kErrorOriginKey = "CorvantaSDKErrorOrigin";
inline constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";

class ErrorObject final : public CVSDKObject {
 public:
  // `userInfo` is taken as it is and frozen.
  ErrorObject(std::string domain, std::int64_t code, Ref<DictionaryObject> userInfo);
  static const CVSDKClass& exportedClass() { return cls::CVSDKError(); }

  const std::string& domain() const noexcept { return domain_; }
  std::int64_t code() const noexcept { return code_; }
  DictionaryObject& userInfo() const noexcept { return *userInfo_; }
  std::string localizedDescription() const;
  // The object under the exception key, or null.
  CVSDKObject* sdkException() const;

  std::string description() const override;

 private:
  std::string domain_;
  std::int64_t code_;
  Ref<DictionaryObject> userInfo_;
};

// An error the library made from a host's CVSDKError: its message is the error's localized
// description and it keeps the host's object, which is what goes back out to the host.
class HostError final : public Exception {
 public:
  explicit HostError(Ref<ErrorObject> hostError);
  std::string qualifiedName() const override;
  const Ref<ErrorObject>& hostError() const noexcept { return hostError_; }

 private:
  Ref<ErrorObject> hostError_;
};

enum class ErrorForm {
  // Completion handlers and error pointers: a host error goes out as the host's own object.
  Handler,
  // `asError`: always a new CVSDKError wrapping the error object.
  Wrap,
  // The completion and cancellation callbacks of a use-case stream: wrapped, no origin marker.
  StreamCallback,
};

// The CVSDKError for a held error (null for an absent one).
Ref<ErrorObject> errorToHost(const std::exception_ptr& error, ErrorForm form = ErrorForm::Handler);
// The library error for a CVSDKError the host hands in: the very library error when the
// CVSDKError carries one with the origin marker, else a HostError. Null for NULL.
std::exception_ptr errorFromHost(CVSDKObject* error, const char* parameter);

}  // namespace corvanta::host

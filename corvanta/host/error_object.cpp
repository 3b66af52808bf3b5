/*
 * Implements CVSDKError and the rules that move errors across the boundary. Outbound, errorToHost
 * either returns the host object kept by a HostError or wraps the library throwable in a new
 * CVSDKError under kExceptionKey, usually with an empty origin marker. Inbound, errorFromHost
 * returns the original library error only when both the throwable and that marker are present. Any
 * other CVSDKError becomes a HostError.
 */
#include "corvanta/host/error_object.h"

#include "corvanta/host/boxes.h"
#include "corvanta/host/failure.h"
#include "corvanta/host/throwable_object.h"

CORVANTA_HOST_CLASS(CVSDKError, CVSDKBase)

namespace corvanta::host {

ErrorObject::ErrorObject(std::string domain, std::int64_t code, Ref<DictionaryObject> userInfo)
    : CVSDKObject(cls::CVSDKError()),
      domain_(std::move(domain)),
      code_(code),
      userInfo_(userInfo ? std::move(userInfo) : make<DictionaryObject>()) {
  // The dictionary is used as given, not copied, so freezing it here fixes it for good. A caller
  // that must keep its own dictionary editable passes a copy.
  userInfo_->freeze();
}

std::string ErrorObject::localizedDescription() const {
  if (auto* text = dynamic_cast<StringObject*>(userInfo_->get(std::string(kLocalizedDescriptionKey)))) {
    return text->text();
  }
  // With no localized description, domain X and code 3 give "The operation couldn’t be completed.
  // (X error 3.)".
  return "The operation couldn\u2019t be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

CVSDKObject* ErrorObject::sdkException() const { return userInfo_->get(std::string(kExceptionKey)); }

std::string ErrorObject::description() const {
  return "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" + localizedDescription() +
         "\" UserInfo=" + userInfo_->description();
}

HostError::HostError(Ref<ErrorObject> hostError)
    : Exception(std::optional<std::string>(hostError->localizedDescription())),
      hostError_(std::move(hostError)) {}

std::string HostError::qualifiedName() const { return "com.ostrelvane.corvanta.sdk.host.HostError"; }

Ref<ErrorObject> errorToHost(const std::exception_ptr& error, ErrorForm form) {
  if (!error) return nullptr;
  // Only the Handler form gives back the host's own object. Wrap and StreamCallback always build a
  // fresh CVSDKError.
  if (form == ErrorForm::Handler) {
    if (const auto* host = dynamic_cast<const HostError*>(asThrowable(error))) return host->hostError();
  }
  Any thrown = throwableToHost(error);
  auto userInfo = make<DictionaryObject>();
  userInfo->set(make<StringObject>(kExceptionKey), thrown);
  // Stream callbacks leave out the origin marker, so a CVSDKError made for them comes back in as a
  // HostError rather than as the library error.
  if (form != ErrorForm::StreamCallback) userInfo->set(make<StringObject>(kErrorOriginKey), make<StringObject>(""));
  const auto& message = static_cast<ThrowableObject&>(*thrown).throwable().message();
  if (message) userInfo->set(make<StringObject>(kLocalizedDescriptionKey), make<StringObject>(*message));
  return make<ErrorObject>(kErrorDomain, 0, std::move(userInfo));
}

std::exception_ptr errorFromHost(CVSDKObject* object, const char* parameter) {
  if (!object) return nullptr;
  if (auto* thrown = dynamic_cast<ThrowableObject*>(object)) return thrown->error();
  auto& error = as<ErrorObject>(object, parameter);
  auto* exception = dynamic_cast<ThrowableObject*>(error.userInfo().get(std::string(kExceptionKey)));
  auto* origin = dynamic_cast<StringObject*>(error.userInfo().get(std::string(kErrorOriginKey)));
  // A host-built CVSDKError holding a throwable, but without an empty origin text, still becomes a
  // HostError.
  if (exception && origin && origin->text().empty()) return exception->error();
  return makeError<HostError>(Ref<ErrorObject>::retain(&error));
}

}  // namespace corvanta::host

/*
 * Gives result states a host-facing form in two ways. ResultStateObject wraps a library
 * ResultState<Any>: it picks the success or failure exported class from the state when built, and
 * it turns the failure's error into a handle once. HostResultStateObject instead forwards each
 * protocol member to a table of host callbacks. Both implement ResultStateView, so
 * resultStateFromHost accepts either and callers read a state without knowing which side made it.
 */
#include "corvanta/host/result_state_object.h"

#include "corvanta/host/failure.h"
#include "corvanta/host/throwable_object.h"

CORVANTA_HOST_PROTOCOL(CVSDKResultState)
CORVANTA_HOST_CLASS(CVSDKResultStateSuccess, CVSDKBase, &CVSDKResultState())
CORVANTA_HOST_CLASS(CVSDKResultStateFailure, CVSDKBase, &CVSDKResultState())
CORVANTA_HOST_CLASS(CVSDKResultStateCompanion, CVSDKBase)
// A host object adopting the protocol.
CORVANTA_HOST_INTERNAL_CLASS(CVSDKHostResultState, CVSDKBase, &CVSDKResultState())

namespace corvanta::host {

// The class is fixed here from isSuccess. exception_ is built from the member state_, after the
// argument was moved into it, so exception_ must stay declared after state_. For a success,
// exceptionOrNull is null and the handle is null too.
ResultStateObject::ResultStateObject(ResultState<Any> state)
    : CVSDKObject(state.isSuccess() ? cls::CVSDKResultStateSuccess() : cls::CVSDKResultStateFailure()),
      state_(std::move(state)),
      exception_(throwableToHost(state_.exceptionOrNull())) {}

Ref<ResultStateObject> ResultStateObject::success(Any data) {
  return make<ResultStateObject>(ResultState<Any>::success(std::move(data)));
}

Ref<ResultStateObject> ResultStateObject::failure(std::exception_ptr exception) {
  return make<ResultStateObject>(ResultState<Any>::failure(std::move(exception)));
}

// Two records are equal when they are the same object or their states compare equal. An object
// that is not a ResultStateObject, such as a HostResultStateObject, is never equal to one.
bool ResultStateObject::isEqual(const CVSDKObject& other) const {
  const auto* o = dynamic_cast<const ResultStateObject*>(&other);
  return o && (o == this || o->state_ == state_);
}

// Null goes through required. A non-null object that implements no ResultStateView is reported as
// the wrong class against the CVSDKResultState protocol.
ResultStateView& resultStateFromHost(CVSDKObject* object, const char* parameter) {
  if (auto* view = dynamic_cast<ResultStateView*>(required(object, parameter))) return *view;
  throwWrongClass(parameter, cls::CVSDKResultState(), *object);
}

HostResultStateObject::HostResultStateObject(const CVSDKResultStateFunctions& functions)
    : CVSDKObject(cls::CVSDKHostResultState()), functions_(functions) {
  // The four protocol callbacks are checked once up front, so the members below call them without
  // null tests; destroy alone is optional.
  required(functions_.isFailure, "isFailure");
  required(functions_.isSuccess, "isSuccess");
  required(functions_.exceptionOrNull, "exceptionOrNull");
  required(functions_.getOrNull, "getOrNull");
}

HostResultStateObject::~HostResultStateObject() {
  if (functions_.destroy) functions_.destroy(functions_.context);
}

bool HostResultStateObject::isFailure() { return functions_.isFailure(functions_.context); }
bool HostResultStateObject::isSuccess() { return functions_.isSuccess(functions_.context); }

CVSDKObject* HostResultStateObject::exceptionOrNull() {
  Any answer = Any::adopt(functions_.exceptionOrNull(functions_.context));
  // A null answer from the host means no error and goes back as null.
  if (!answer) return nullptr;
  // The host may answer a CVSDKError: it becomes the library error the inbound rule gives.
  Any thrown = throwableToHost(throwableFromHost(answer.get(), "exceptionOrNull"));
  return lendObject(thrown.detach());
}

CVSDKObject* HostResultStateObject::getOrNull() {
  return lendObject(functions_.getOrNull(functions_.context));
}

}  // namespace corvanta::host

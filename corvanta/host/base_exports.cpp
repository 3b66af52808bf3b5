// CVSDKBase: reference counting, equality, hash, text form, classes, the failure handler and
// host values.
#include <cstdio>
#include <mutex>
#include <string>

#include "CVSDK/CVSDKBase.h"
#include "corvanta/core/no_destroy.h"
#include "corvanta/host/boxes.h"
#include "corvanta/host/failure.h"
#include "corvanta/host/throwable_object.h"

namespace corvanta::host {
namespace cls {
// The root class record has no superclass, so CVSDKClass_superclass answers NULL for it and ends
// any walk up the chain.
const CVSDKClass& CVSDKBase() {
  static const NoDestroy<CVSDKClass> c("CVSDKBase", nullptr);  // as every class record
  return *c;
}
}  // namespace cls

namespace {

// The handler and its context are kept together under one mutex, so a reader always sees a
// matching pair and never a new handler with the old context.
struct FailureHandlerSlot {
  std::mutex mutex;
  CVSDKFailureHandler handler = nullptr;
  void* context = nullptr;
};

FailureHandlerSlot& failureHandlerSlot() {
  static auto* slot = new FailureHandlerSlot();  // usable until the very end of the process
  return *slot;
}

// The library's own neutral text for an object, also for NULL.
const char* kNullText = "null";

}  // namespace

// Copies the handler under the lock but calls it outside the lock, so a handler that installs
// another handler does not deadlock. With no handler, or when re-entered on the same thread, it
// writes a line to stderr instead, such as CVSDK: CVSDKBase_hash failed: followed by the error
// text. If even that throws, it prints the fixed line, so nothing escapes.
void reportFailure(const char* member, const std::exception_ptr& error) noexcept {
  try {
    CVSDKFailureHandler handler;
    void* context;
    {
      auto& slot = failureHandlerSlot();
      std::lock_guard lock(slot.mutex);
      handler = slot.handler;
      context = slot.context;
    }
    // A handler that itself makes a member fail is not called again from inside itself.
    static thread_local bool inHandler = false;
    if (handler && !inHandler) {
      Any object = throwableToHost(error);
      inHandler = true;
      // A NULL member becomes an empty string, so the handler never receives a NULL name.
      handler(context, member ? member : "", object.get());
      inHandler = false;
      return;
    }
    const std::string line = std::string("CVSDK: ") + (member ? member : "?") + " failed: " +
                             errorText(error) + "\n";
    std::fputs(line.c_str(), stderr);
  } catch (...) {
    std::fputs("CVSDK: a call failed and its failure could not be reported\n", stderr);
  }
}

void throwNullParameter(const char* parameter) {
  throw IllegalArgumentException(std::string("Required parameter is NULL: ") + parameter);
}

// The message names both classes, for example Parameter value must be a CVSDKHostValue, not a
// CVSDKString.
void throwWrongClass(const char* parameter, const CVSDKClass& expected, const CVSDKObject& got) {
  throw IllegalArgumentException(std::string("Parameter ") + parameter + " must be a " +
                                 expected.name + ", not a " + got.objectClass().name);
}

}  // namespace corvanta::host

CORVANTA_HOST_CLASS(CVSDKHostValue, CVSDKBase)

using namespace corvanta::host;

extern "C" {

// Retain and release do nothing with NULL; retain hands back its argument so the call can be
// written inline.
CVSDK_EXPORT CVSDKObject* CVSDKBase_retain(CVSDKObject* object) {
  if (object) object->retain();
  return object;
}

CVSDK_EXPORT void CVSDKBase_release(CVSDKObject* object) {
  if (object) object->release();
}

// Identical pointers, two NULLs included, are equal without calling isEqual; exactly one NULL
// answers false.
CVSDK_EXPORT bool CVSDKBase_isEqual(CVSDKObject* object, CVSDKObject* other) {
  return guard(__func__, false, [&] {
    if (object == other) return true;
    return object && other && object->isEqual(*other);
  });
}

CVSDK_EXPORT int32_t CVSDKBase_hash(CVSDKObject* object) {
  return guard(__func__, 0, [&] { return object ? object->hash() : 0; });
}

// The answer is lent through lendText, so the caller does not free it; a NULL object gives the
// shared literal null.
CVSDK_EXPORT const char* CVSDKBase_description(CVSDKObject* object) {
  return guard(__func__, kNullText, [&]() -> const char* {
    return object ? object->lendText(object->description()) : kNullText;
  });
}

// Copying adds a reference to the same object instead of building a new one, so the answer must be
// released like any owned answer.
CVSDK_EXPORT CVSDKObject* CVSDKBase_copy(CVSDKObject* object) { return CVSDKBase_retain(object); }

CVSDK_EXPORT const CVSDKClass* CVSDKBase_class(void) { return &cls::CVSDKBase(); }

CVSDK_EXPORT const CVSDKClass* CVSDKBase_getClass(CVSDKObject* object) {
  return object ? &object->objectClass() : nullptr;
}

CVSDK_EXPORT bool CVSDKBase_isKindOfClass(CVSDKObject* object, const CVSDKClass* cls) {
  return object && cls && object->objectClass().isSubclassOf(*cls);
}

CVSDK_EXPORT bool CVSDKBase_conformsToProtocol(CVSDKObject* object, const CVSDKClass* protocol) {
  return object && protocol && object->objectClass().conformsTo(*protocol);
}

CVSDK_EXPORT const char* CVSDKClass_name(const CVSDKClass* cls) {
  return cls ? cls->name : nullptr;
}

CVSDK_EXPORT const CVSDKClass* CVSDKClass_superclass(const CVSDKClass* cls) {
  return cls ? cls->superclass : nullptr;
}

// Clearing the handler with NULL also clears the context, so no stale context is kept.
CVSDK_EXPORT void CVSDKBase_setFailureHandler_context(CVSDKFailureHandler handler, void* context) {
  auto& slot = failureHandlerSlot();
  std::lock_guard lock(slot.mutex);
  slot.handler = handler;
  slot.context = handler ? context : nullptr;
}

// When destroy is not NULL, it runs with pointer once the box's last reference goes; the caller
// owns the answer.
CVSDK_EXPORT CVSDKObject* CVSDKHostValue_initWithPointer_destroy(void* pointer,
                                                                 void (*destroy)(void*)) {
  return guard(__func__, static_cast<CVSDKObject*>(nullptr),
               [&] { return make<HostValueObject>(pointer, destroy).detach(); });
}

CVSDK_EXPORT void* CVSDKHostValue_pointer(CVSDKObject* value) {
  return guard(__func__, static_cast<void*>(nullptr),
               [&] { return as<HostValueObject>(value, "value").pointer(); });
}

}  // extern "C"

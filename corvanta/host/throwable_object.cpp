/*
 * Maps library errors to host handles and back. throwableToHost asks a process-wide registry of
 * class tests, keeps the deepest class that accepts the error, and wraps the error in a
 * ThrowableObject keyed by its address through identityObject. A foreign std::exception is first
 * turned into a library Exception and keyed by the foreign object's address. ThrowableObject
 * builds its cause and stack trace on first request and caches them in atomic slots;
 * throwableFromHost reverses the mapping and also takes error objects.
 */
#include "corvanta/host/throwable_object.h"

#include <mutex>
#include <vector>

#include "corvanta/host/boxes.h"
#include "corvanta/host/collections.h"
#include "corvanta/host/error_object.h"
#include "corvanta/host/failure.h"

CORVANTA_HOST_CLASS(CVSDKThrowable, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKException, CVSDKThrowable)
CORVANTA_HOST_CLASS(CVSDKUncheckedException, CVSDKException)
CORVANTA_HOST_CLASS(CVSDKIllegalStateException, CVSDKUncheckedException)
CORVANTA_HOST_CLASS(CVSDKCancellationException, CVSDKIllegalStateException)

namespace corvanta::host {
namespace {

// depth is the length of the class's superclass chain, stored so classFor can compare entries
// without walking chains under the lock.
struct ErrorClass {
  const CVSDKClass* cls;
  std::function<bool(const Throwable&)> accepts;
  int depth;
};

// Counts ancestors only, so a class's depth exceeds its parent's by exactly one;
// CVSDKCancellationException ends four above CVSDKThrowable.
int depthOf(const CVSDKClass& cls) {
  int depth = 0;
  for (const CVSDKClass* c = cls.superclass; c; c = c->superclass) ++depth;
  return depth;
}

struct ErrorClassRegistry {
  std::mutex mutex;
  std::vector<ErrorClass> classes;

  ErrorClassRegistry() {
    add(cls::CVSDKThrowable(), [](const Throwable&) { return true; });
    add(cls::CVSDKException(), [](const Throwable& t) { return dynamic_cast<const Exception*>(&t); });
    add(cls::CVSDKUncheckedException(),
        [](const Throwable& t) { return dynamic_cast<const UncheckedException*>(&t); });
    add(cls::CVSDKIllegalStateException(),
        [](const Throwable& t) { return dynamic_cast<const IllegalStateException*>(&t); });
    add(cls::CVSDKCancellationException(),
        [](const Throwable& t) { return dynamic_cast<const CancellationException*>(&t); });
  }
  void add(const CVSDKClass& cls, std::function<bool(const Throwable&)> accepts) {
    classes.push_back({&cls, std::move(accepts), depthOf(cls)});
  }
};

ErrorClassRegistry& errorClasses() {
  // Allocated once and never deleted, so lookups made while statics are being destroyed still find
  // a live registry.
  static auto* registry = new ErrorClassRegistry();
  return *registry;
}

const CVSDKClass& classFor(const Throwable& t) {
  auto& registry = errorClasses();
  std::lock_guard lock(registry.mutex);
  const ErrorClass* best = nullptr;
  for (const ErrorClass& entry : registry.classes) {
    // Depth is checked before the test runs, so tests that could not beat the current best are
    // skipped, and at equal depth the earlier entry wins. An error passing only the Throwable and
    // Exception tests ends on CVSDKException.
    if ((!best || entry.depth > best->depth) && entry.accepts(t)) best = &entry;
  }
  return *best->cls;  // CVSDKThrowable accepts every error
}

// A foreign C++ exception becomes a library Exception carrying its text.
std::exception_ptr asLibraryError(std::exception_ptr error) {
  // Null and library errors pass through unchanged. Anything else is rethrown so that
  // currentError, inside the catch, can build the library form of the active exception.
  if (!error || asThrowable(error)) return error;
  try {
    std::rethrow_exception(error);
  } catch (...) {
    return currentError();
  }
}

}  // namespace

// Takes the same lock as classFor, so registrations from load-time initializers or other threads
// do not race lookups.
void registerErrorClass(const CVSDKClass& cls, std::function<bool(const Throwable&)> accepts) {
  auto& registry = errorClasses();
  std::lock_guard lock(registry.mutex);
  registry.add(cls, std::move(accepts));
}

ThrowableObject::ThrowableObject(const CVSDKClass& cls, std::exception_ptr error,
                                 const Throwable& throwable)
    : CVSDKObject(cls), error_(std::move(error)), throwable_(&throwable) {}

ThrowableObject::~ThrowableObject() {
  // Each slot holds the one reference that lazily detached into it; empty slots are skipped.
  if (CVSDKObject* c = cause_.load()) c->release();
  if (CVSDKObject* s = stackTrace_.load()) s->release();
}

namespace {
// Makes a lent member once; a racing second maker drops its own.
template <class Make>
CVSDKObject* lazily(std::atomic<CVSDKObject*>& slot, Make&& make) {
  // An acquire load sees a member fully built and published by another thread.
  if (CVSDKObject* existing = slot.load(std::memory_order_acquire)) return existing;
  CVSDKObject* fresh = make().detach();
  // A maker that yields null, such as for an error with no cause, leaves the slot empty, so a
  // later call tries again.
  if (!fresh) return nullptr;
  CVSDKObject* expected = nullptr;
  // Only one maker's object is installed. The loser releases its own and returns the winner's,
  // which the failed exchange left in expected.
  if (slot.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return fresh;
  fresh->release();
  return expected;
}
}  // namespace

CVSDKObject* ThrowableObject::cause() {
  return lazily(cause_, [&] { return throwableToHost(throwable_->cause()); });
}

CVSDKObject* ThrowableObject::stackTrace() {
  return lazily(stackTrace_, [&] {
    std::vector<Any> frames;
    // Each frame text is moved into its own StringObject, in the order stackTrace returns them.
    for (std::string& frame : throwable_->stackTrace()) frames.push_back(make<StringObject>(std::move(frame)));
    return Any(make<ArrayObject>(std::move(frames)));
  });
}

bool ThrowableObject::isEqual(const CVSDKObject& other) const {
  const auto* o = dynamic_cast<const ThrowableObject*>(&other);
  // Defers to the errors' own equals, so handles of two distinct ServerResponseExceptions with
  // equal status and body compare equal.
  return o && (o == this || throwable_->equals(*o->throwable_));
}

namespace {
// The address of a foreign std::exception, the key of its one handle; null for other kinds.
const void* foreignAddress(const std::exception_ptr& error) noexcept {
  // Rethrowing is how the object inside an exception_ptr is reached; catching by reference yields
  // its real address, which stays fixed while the pointer holds it.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return &e;
  } catch (...) {
    return nullptr;
  }
}
}  // namespace

Any throwableToHost(std::exception_ptr error) {
  if (!error) return nullptr;
  if (const Throwable* t = asThrowable(error)) {
    // Keyed by the Throwable's address, so the same error always yields the same handle while that
    // handle exists.
    return identityObject(t, [&] { return make<ThrowableObject>(classFor(*t), error, *t); });
  }
  // A foreign exception travels as a library Exception made once per foreign object; the
  // handle keeps the foreign object alive, so its address stays a sound key.
  const void* key = foreignAddress(error);
  auto wrap = [&] {
    std::exception_ptr converted = asLibraryError(error);
    // The converted error backs error_ and throwable_. keepAlive stores the foreign original, so
    // error() hands that original back and its address key stays valid.
    auto handle = make<ThrowableObject>(classFor(*asThrowable(converted)), converted, *asThrowable(converted));
    handle->keepAlive(error);
    return handle;
  };
  // A thrown value that is not a std::exception has no address key, so every call makes a fresh
  // handle.
  if (!key) return Any(wrap());
  return identityObject(key, wrap);
}

std::exception_ptr throwableFromHost(CVSDKObject* object, const char* parameter) {
  if (!object) return nullptr;
  // Gives back the held error, which is the foreign original when there was one.
  if (auto* t = dynamic_cast<ThrowableObject*>(object)) return t->error();
  if (dynamic_cast<ErrorObject*>(object)) return errorFromHost(object, parameter);
  throwWrongClass(parameter, cls::CVSDKThrowable(), *object);
}

}  // namespace corvanta::host

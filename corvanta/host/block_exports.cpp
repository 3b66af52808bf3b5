// CVSDKBlock (one-shot blocks from the library) and CVSDKFunction (function values).
#include "CVSDK/CVSDKBlocks.h"
#include "corvanta/host/block_object.h"
#include "corvanta/host/convert.h"

CORVANTA_HOST_CLASS(CVSDKBlock, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKFunction, CVSDKBase)

namespace corvanta::host {

// Both checks run before the atomic exchange, so a refused call leaves the block unused. If two
// calls race, the exchange lets only one through. That call moves the body into a local and runs
// it, so the body's captures are freed when it returns.
bool BlockObject::invoke(Shape shape, Any result, Any error) {
  if (shape != shape_) throw IllegalArgumentException(std::string("The block was called with the wrong shape"));
  if (result && error) {
    throw IllegalArgumentException(std::string("A completion takes a result or an error, not both"));
  }
  if (used_.exchange(true, std::memory_order_acq_rel)) return false;
  Body body = std::move(body_);  // the first call owns it; later calls never touch it
  body(std::move(result), std::move(error));
  return true;
}

}  // namespace corvanta::host

using namespace corvanta::host;

namespace {

BlockObject& block(CVSDKObject* object) { return as<BlockObject>(object, "block"); }

}  // namespace

extern "C" {

CVSDK_EXPORT void CVSDKBlock_invoke(CVSDKObject* object) {
  guard(__func__, [&] { block(object).invoke(BlockObject::Shape::Plain, nullptr, nullptr); });
}

CVSDK_EXPORT void CVSDKBlock_invokeWithResult_error(CVSDKObject* object, CVSDKObject* result,
                                                    CVSDKObject* error) {
  guard(__func__, [&] {
    // The result and the error get references of their own for the body, and the caller still
    // releases its own.
    block(object).invoke(BlockObject::Shape::ResultOrError, Any::retain(result), Any::retain(error));
  });
}

CVSDK_EXPORT void CVSDKBlock_invokeWithError(CVSDKObject* object, CVSDKObject* error) {
  guard(__func__, [&] { block(object).invoke(BlockObject::Shape::ErrorOnly, nullptr, Any::retain(error)); });
}

CVSDK_EXPORT bool CVSDKBlock_isUsed(CVSDKObject* object) {
  return guard(__func__, false, [&] { return block(object).isUsed(); });
}

CVSDK_EXPORT CVSDKObject* CVSDKFunction_initWithBody_context_destroy(CVSDKFunctionBody body, void* context,
                                                                     void (*destroy)(void*)) {
  return guard(__func__, static_cast<CVSDKObject*>(nullptr), [&] {
    required(body, "body");
    // The host's context goes with the last copy of the body.
    auto hold = std::shared_ptr<void>(context, [destroy](void* c) {
      if (destroy) destroy(c);
    });
    // On each call the host is lent the raw argument pointers; for example, two arguments give a
    // two-entry array with count 2. The body's answer is adopted, so the body must return an owned
    // reference.
    return make<FunctionObject>([body, hold](const std::vector<Any>& arguments) {
      std::vector<CVSDKObject*> raw;
      raw.reserve(arguments.size());
      for (const Any& a : arguments) raw.push_back(a.get());
      return Any::adopt(body(hold.get(), raw.data(), raw.size()));
    }).detach();
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKFunction_invokeArguments_count(CVSDKObject* function,
                                                              CVSDKObject* const* arguments, size_t count) {
  return guard(__func__, static_cast<CVSDKObject*>(nullptr), [&] {
    auto& f = as<FunctionObject>(function, "function");
    // arguments may be NULL only when count is 0.
    if (count) required(arguments, "arguments");
    std::vector<Any> args;
    args.reserve(count);
    // Each argument is retained, so the vector holds its own references for as long as the call
    // lasts.
    for (size_t i = 0; i < count; ++i) args.push_back(Any::retain(arguments[i]));
    // The answer is detached and handed to the caller, who owns it.
    return f.invoke(args).detach();
  });
}

}  // extern "C"

// The result wrapper: CVSDKResultState (protocol), CVSDKResultStateSuccess,
// CVSDKResultStateFailure and CVSDKResultStateCompanion.
#include "CVSDK/CVSDKResultState.h"
#include "corvanta/host/convert.h"
#include "corvanta/host/host_implementation.h"

using namespace corvanta::host;

namespace {

// A typed null for guard's fallback, matching the CVSDKObject* the lambdas answer.
constexpr CVSDKObject* kNone = nullptr;

// The protocol members take whatever resultStateFromHost accepts as "state"; unlike record, no
// particular variant class is demanded.
ResultStateView& view(CVSDKObject* object) { return resultStateFromHost(object, "state"); }

// A library record of the given variant.
ResultStateObject& record(CVSDKObject* object, const CVSDKClass& variant, const char* parameter) {
  auto& r = as<ResultStateObject>(object, parameter);
  // Classes are compared by address, so only the exact variant passes: a failure record given to a
  // success member is refused, naming the expected class.
  if (&r.objectClass() != &variant) throwWrongClass(parameter, variant, r);
  return r;
}

CVSDKObject& companion() {
  // Built once, under the language's thread-safe static initialisation, and made immortal, so
  // retain and release on it do nothing and the host never needs to release the handles the
  // getters return.
  static auto* c = [] {
    auto* o = new CVSDKObject(cls::CVSDKResultStateCompanion());
    o->makeImmortal();
    return o;
  }();
  return *c;
}

// Any::retain adds a reference of its own, so the host keeps its reference to data; detach hands
// the new record to the host as an owned result.
CVSDKObject* success(CVSDKObject* data) { return ResultStateObject::success(Any::retain(data)).detach(); }
// The exception goes through throwableFromHost as "exception", so a handle it refuses fails the
// enclosing guarded call.
CVSDKObject* failure(CVSDKObject* exception) {
  return ResultStateObject::failure(throwableFromHost(exception, "exception")).detach();
}

}  // namespace

// The four protocol members, also under each record class's own name.
#define CORVANTA_HOST_RESULT_STATE_MEMBERS(Prefix, Check)                                          \
  extern "C" CVSDK_EXPORT bool Prefix##_isFailure(CVSDKObject* s) {                              \
    return guard(#Prefix "_isFailure", false, [&] { return Check(s).isFailure(); });              \
  }                                                                                              \
  extern "C" CVSDK_EXPORT bool Prefix##_isSuccess(CVSDKObject* s) {                              \
    return guard(#Prefix "_isSuccess", false, [&] { return Check(s).isSuccess(); });              \
  }                                                                                              \
  extern "C" CVSDK_EXPORT CVSDKObject* Prefix##_exceptionOrNull(CVSDKObject* s) {                \
    return guard(#Prefix "_exceptionOrNull", kNone, [&] { return Check(s).exceptionOrNull(); });  \
  }                                                                                              \
  extern "C" CVSDK_EXPORT CVSDKObject* Prefix##_getOrNull(CVSDKObject* s) {                      \
    return guard(#Prefix "_getOrNull", kNone, [&] { return Check(s).getOrNull(); });              \
  }

namespace {
ResultStateView& successRecord(CVSDKObject* s) { return record(s, cls::CVSDKResultStateSuccess(), "success"); }
ResultStateView& failureRecord(CVSDKObject* s) { return record(s, cls::CVSDKResultStateFailure(), "failure"); }
}  // namespace

// Each expansion yields four guarded exports; on an error guard answers its fallback, false or
// NULL, under the export's own name.
CORVANTA_HOST_RESULT_STATE_MEMBERS(CVSDKResultState, view)
CORVANTA_HOST_RESULT_STATE_MEMBERS(CVSDKResultStateSuccess, successRecord)
CORVANTA_HOST_RESULT_STATE_MEMBERS(CVSDKResultStateFailure, failureRecord)

extern "C" {

CVSDK_EXPORT CVSDKObject* CVSDKResultState_initWithFunctions(const CVSDKResultStateFunctions* functions) {
  // Built by hand rather than through initWithHostTable, so no table function is checked for
  // presence here; only the size rule applies.
  return initFromHostTable(__func__, functions, [](const CVSDKResultStateFunctions& table) {
    return make<HostResultStateObject>(table).detach();
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKResultStateSuccess_initWithData(CVSDKObject* data) {
  return guard(__func__, kNone, [&] { return success(data); });
}

CVSDK_EXPORT CVSDKObject* CVSDKResultStateSuccess_doCopyData(CVSDKObject* s, CVSDKObject* data) {
  return guard(__func__, kNone, [&] {
    // The receiver only has to be a success record; its own data is not read, and the copy is
    // built from the new data alone.
    record(s, cls::CVSDKResultStateSuccess(), "success");
    return success(data);
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKResultStateSuccess_data(CVSDKObject* s) {
  return guard(__func__, kNone, [&] { return successRecord(s).getOrNull(); });
}

CVSDK_EXPORT CVSDKObject* CVSDKResultStateFailure_initWithException(CVSDKObject* exception) {
  return guard(__func__, kNone, [&] { return failure(exception); });
}

CVSDK_EXPORT CVSDKObject* CVSDKResultStateFailure_doCopyException(CVSDKObject* f, CVSDKObject* exception) {
  return guard(__func__, kNone, [&] {
    record(f, cls::CVSDKResultStateFailure(), "failure");
    return failure(exception);
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKResultStateFailure_exception(CVSDKObject* f) {
  return guard(__func__, kNone, [&] { return failureRecord(f).exceptionOrNull(); });
}

// Both names answer the same immortal object without adding a reference.
CVSDK_EXPORT CVSDKObject* CVSDKResultStateCompanion_shared(void) { return &companion(); }
CVSDK_EXPORT CVSDKObject* CVSDKResultStateCompanion_companion(void) { return &companion(); }

CVSDK_EXPORT CVSDKObject* CVSDKResultStateCompanion_successData(CVSDKObject* c, CVSDKObject* data) {
  return guard(__func__, kNone, [&] {
    // Only the single companion object passes; a NULL handle fails in required first.
    if (required(c, "companion") != &companion()) throwWrongClass("companion", cls::CVSDKResultStateCompanion(), *c);
    return success(data);
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKResultStateCompanion_failureException(CVSDKObject* c, CVSDKObject* exception) {
  return guard(__func__, kNone, [&] {
    if (required(c, "companion") != &companion()) throwWrongClass("companion", cls::CVSDKResultStateCompanion(), *c);
    return failure(exception);
  });
}

}  // extern "C"

#pragma once
// The C++ side of the exported C interface: include this in a family's export file.
//
// The boundary's machinery (object model, boxes, conversions, blocks, flows, errors, the
// failure handler) lives in corvanta/host/; a family exports its types in its own files:
//   include/CVSDK/CVSDK<Family>.h              the C declarations (pure C11; add one #include
//                                              line to CVSDK.h)
//   corvanta/host/exports/<family>_export.h    the HostValue / HostEnum / HostShared traits and
//                                              class declarations, for families that convert
//                                              this family's types
//   corvanta/host/exports/<family>.cpp         the classes and the exported functions
//   tests/c_api/<family>_test.c                tests in C against CVSDK.h
// Every exported function wraps its body: `guard` (failure handler, neutral answer),
// `startOperation` (completion handler) or an error pointer (`withErrorPointer`). Nothing else
// may throw out of an extern "C" function.
//
// ---- A record (an immutable value): AppInfo -> CVSDKAppInfo -----------------------------
//   // corvanta/host/exports/app_info_export.h
//   CORVANTA_HOST_DECLARE_CLASS(CVSDKAppInfo)
//   template <> struct corvanta::host::HostValue<AppInfo> {
//     static const CVSDKClass& cls() { return cls::CVSDKAppInfo(); }
//   };
//   // corvanta/host/exports/app_info.cpp
//   CORVANTA_HOST_CLASS(CVSDKAppInfo, CVSDKBase)
//   extern "C" CVSDK_EXPORT CVSDKObject* CVSDKAppInfo_initWithIsFirstTime_token_localType(
//       bool isFirstTime, const char* token, CVSDKObject* localType) {
//     return host::guard(__func__, (CVSDKObject*)nullptr, [&] {
//       return host::toHost(AppInfo(isFirstTime, host::optionalTextFromHost(token),
//                                   host::fromHost<LocalType>(localType, "localType"))).detach();
//     });
//   }
//   extern "C" CVSDK_EXPORT const char* CVSDKAppInfo_token(CVSDKObject* self) {  // lent text
//     return host::guard(__func__, (const char*)nullptr, [&] {
//       const AppInfo& info = host::valueOf<AppInfo>(self, "self");  // checks self first
//       return host::lend(*self, info.token());
//     });
//   }
//   isEqual/hash/description come with ValueObject<AppInfo> (operator==, hashCode, toString).
//
// ---- An enum: LocalType -> CVSDKLocalType --------------------------------------------------
//   template <> struct corvanta::host::HostEnum<LocalType> {          // in the export header
//     static const CVSDKClass& cls() { return cls::CVSDKLocalType(); }
//     static constexpr LocalType entries[] = {LocalType::REGULAR, LocalType::PREMIUM};
//     static std::string name(LocalType v) { return std::string(nameOf(v)); }
//   };
//   CORVANTA_HOST_CLASS(CVSDKLocalType, CVSDKEnum)
//   extern "C" CVSDK_EXPORT CVSDKObject* CVSDKLocalType_regular(void) {   // lent, immortal
//     return host::EnumTable<LocalType>::instance().entry(LocalType::REGULAR);
//   }
//   values: EnumTable<LocalType>::instance().values().detach() (owned, new array each call);
//   entries: EnumTable<LocalType>::instance().entriesList() (lent, made once).
//
// ---- An exception kind: NoSessionException -> CVSDKNoSessionException -----------------------
//   CORVANTA_HOST_CLASS(CVSDKNoSessionException, CVSDKException)
//   CORVANTA_HOST_ERROR_CLASS(NoSessionException, CVSDKNoSessionException)   // at global scope
//   Initialisers: return host::throwableToHost(makeError<NoSessionException>(...)).detach();
//   Members read host::as<host::ThrowableObject>(self, "self").throwable() and dynamic_cast it.
//   Kinds without a class of their own reach the host as their nearest registered base.
//
// ---- A suspendable operation: completion handler of the (result, error) shape ---------------
//   extern "C" CVSDK_EXPORT void CVSDKUserDao_getUserWithCompletionHandler(
//       CVSDKObject* self, CVSDKCompletionHandler handler, void* context) {
//     host::startOperation(__func__, handler, context, [&] {   // a plain lambda, not a coroutine
//       auto dao = host::fromHost<std::shared_ptr<UserDao>>(self, "self");
//       return host::holding(dao, dao->getUser());   // Task<T>; T boxed by toHost; dao kept alive
//     });
//   }
//   An operation without a result takes a CVSDKErrorCompletionHandler and a Task<void>.
//
// ---- A host-implemented protocol: a function table standing in for a C++ interface ----------
//   // C header: the table (size, context, destroy, one function per selector; a suspendable one
//   // takes a `CVSDKObject *completionHandler` block last) and CVSDKUserDao_initWithFunctions.
//   // The plumbing (keeping the table, checking its size and functions, the handle) is
//   // host_implementation.h's; an init that builds its object by hand uses initFromHostTable.
//   class HostUserDao final : public UserDao, host::HostImplementation<CVSDKUserDaoFunctions> {
//    public:
//     using HostImplementation::HostImplementation;
//     Task<Profile> getUser() override {
//       return host::awaitHost<Profile>([table = table_](CVSDKObject* completion) {
//         (*table)->getUserWithCompletionHandler((*table)->context, completion);
//       });
//     }
//   };
//   extern "C" CVSDK_EXPORT CVSDKObject* CVSDKUserDao_initWithFunctions(const CVSDKUserDaoFunctions* f) {
//     return host::initWithHostTable<UserDao, HostUserDao>(
//         __func__, f, CORVANTA_HOST_TABLE_FUNCTION(CVSDKUserDaoFunctions, getUserWithCompletionHandler));
//   }
//   fromHost<std::shared_ptr<UserDao>>(handle) then answers the library's own UserDao objects
//   (exported with a HostShared<UserDao> trait) and the host's alike.
//
// ---- Streams ----------------------------------------------------------------------------------
//   A Flow<T> goes out with toHost(flow) (an object adopting CVSDKFlow) and comes in with
//   fromHost<Flow<T>>(handle, "flow"); collection, back-pressure and errors are flow_object.h's.
//
// ---- Coroutines with g++ 12 ----------------------------------------------------------------
//   g++ 12 may destroy twice a temporary with a non-trivial destructor (a lambda capturing a
//   shared_ptr, a std::function, a FlowCollector) made inside a co_await expression. Make the
//   awaited Task or awaiter first, then await it:
//     Task<void> collecting = flow.collect([out](int n) { out->push_back(n); });
//     co_await std::move(collecting);
//
// ---- Values -------------------------------------------------------------------------------------
//   toHost(value) / fromHost<T>(handle, "name") for every type convert.h lists; texts as
//   const char*: textFromHost (required), optionalTextFromHost, lend (lent answers).
//   Owned answers: `.detach()` the Ref; lent answers: a pointer the receiver keeps alive.
#include <exception>

#include "corvanta/host/async.h"
#include "corvanta/host/block_object.h"
#include "corvanta/host/boxes.h"
#include "corvanta/host/classes.h"
#include "corvanta/host/collections.h"
#include "corvanta/host/convert.h"
#include "corvanta/host/enum_object.h"
#include "corvanta/host/error_object.h"
#include "corvanta/host/failure.h"
#include "corvanta/host/flow_object.h"
#include "corvanta/host/host_implementation.h"
#include "corvanta/host/object.h"
#include "corvanta/host/result_state_object.h"
#include "corvanta/host/throwable_object.h"

namespace corvanta::host {

// Called while a failure is being handled: sets `*error` (when given) to an owned CVSDKError of
// it, whatever its kind (null when even that fails, reported under `member`); answers false.
inline bool failThroughErrorPointer(CVSDKObject** error, const char* member) noexcept {
  const std::exception_ptr failure = currentError();
  if (error) {
    try {
      *error = Any(errorToHost(failure, ErrorForm::Handler)).detach();
    } catch (...) {
      reportFailure(member, currentError());
      *error = nullptr;
    }
  }
  return false;
}

// A member with an error pointer: answers true, or false with `*error` (when given) set to an
// owned CVSDKError of the failure, whatever its kind.
template <class F>
bool withErrorPointer(CVSDKObject** error, F&& body) noexcept {
  if (error) *error = nullptr;
  try {
    std::forward<F>(body)();
    return true;
  } catch (...) {
    return failThroughErrorPointer(error, "error pointer");
  }
}

}  // namespace corvanta::host

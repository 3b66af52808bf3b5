#pragma once
// Exported classes and protocols. Each has a C++ accessor corvanta::host::cls::<Name>() and
// the exported C function <Name>_class() (<Name>_protocol() for a protocol).
//
//   // in a header of the family (so other families can name the class):
//   CORVANTA_HOST_DECLARE_CLASS(CVSDKAppInfo)
//   // in the family's .cpp, at global scope:
//   CORVANTA_HOST_CLASS(CVSDKAppInfo, CVSDKBase)
//   CORVANTA_HOST_CLASS(CVSDKResultStateSuccess, CVSDKBase, &CVSDKResultState())  // adopts
//   CORVANTA_HOST_PROTOCOL(CVSDKResultState)
//
// The class records are never destroyed: objects are still described, compared and released on
// the library's threads while the process exits.
#include "corvanta/core/no_destroy.h"
#include "corvanta/host/object.h"

#define CORVANTA_HOST_DECLARE_CLASS(Name) \
  namespace corvanta::host::cls {         \
  const CVSDKClass& Name();               \
  }

#define CORVANTA_HOST_CLASS(Name, Super, ...)                                             \
  namespace corvanta::host::cls {                                                          \
  const CVSDKClass& Name() {                                                               \
    static const NoDestroy<CVSDKClass> c(#Name, &Super(),                                  \
                                         std::initializer_list<const CVSDKClass*>{__VA_ARGS__}); \
    return *c;                                                                             \
  }                                                                                        \
  }                                                                                        \
  extern "C" CVSDK_EXPORT const CVSDKClass* Name##_class(void) {                           \
    return &corvanta::host::cls::Name();                                                   \
  }

// A class of the library's own that the C interface does not name (a host object adopting a
// protocol, a library object known to the host only by its protocol).
#define CORVANTA_HOST_INTERNAL_CLASS(Name, Super, ...)                                    \
  namespace corvanta::host::cls {                                                          \
  const CVSDKClass& Name() {                                                               \
    static const NoDestroy<CVSDKClass> c(#Name, &Super(),                                  \
                                         std::initializer_list<const CVSDKClass*>{__VA_ARGS__}); \
    return *c;                                                                             \
  }                                                                                        \
  }

#define CORVANTA_HOST_PROTOCOL(Name, ...)                                                 \
  namespace corvanta::host::cls {                                                          \
  const CVSDKClass& Name() {                                                               \
    static const NoDestroy<CVSDKClass> c(#Name, nullptr,                                   \
                                         std::initializer_list<const CVSDKClass*>{__VA_ARGS__}, true); \
    return *c;                                                                             \
  }                                                                                        \
  }                                                                                        \
  extern "C" CVSDK_EXPORT const CVSDKClass* Name##_protocol(void) {                        \
    return &corvanta::host::cls::Name();                                                   \
  }

// The classes of the host boundary itself.
CORVANTA_HOST_DECLARE_CLASS(CVSDKBase)
CORVANTA_HOST_DECLARE_CLASS(CVSDKHostValue)
CORVANTA_HOST_DECLARE_CLASS(CVSDKString)
CORVANTA_HOST_DECLARE_CLASS(CVSDKNumber)
CORVANTA_HOST_DECLARE_CLASS(CVSDKBoolean)
CORVANTA_HOST_DECLARE_CLASS(CVSDKByte)
CORVANTA_HOST_DECLARE_CLASS(CVSDKShort)
CORVANTA_HOST_DECLARE_CLASS(CVSDKInt)
CORVANTA_HOST_DECLARE_CLASS(CVSDKLong)
CORVANTA_HOST_DECLARE_CLASS(CVSDKUByte)
CORVANTA_HOST_DECLARE_CLASS(CVSDKUShort)
CORVANTA_HOST_DECLARE_CLASS(CVSDKUInt)
CORVANTA_HOST_DECLARE_CLASS(CVSDKULong)
CORVANTA_HOST_DECLARE_CLASS(CVSDKFloat)
CORVANTA_HOST_DECLARE_CLASS(CVSDKDouble)
CORVANTA_HOST_DECLARE_CLASS(CVSDKUnit)
CORVANTA_HOST_DECLARE_CLASS(CVSDKNothing)
CORVANTA_HOST_DECLARE_CLASS(CVSDKArray)
CORVANTA_HOST_DECLARE_CLASS(CVSDKIterator)
CORVANTA_HOST_DECLARE_CLASS(CVSDKList)
CORVANTA_HOST_DECLARE_CLASS(CVSDKMutableSet)
CORVANTA_HOST_DECLARE_CLASS(CVSDKMutableDictionary)
CORVANTA_HOST_DECLARE_CLASS(CVSDKThrowable)
CORVANTA_HOST_DECLARE_CLASS(CVSDKException)
CORVANTA_HOST_DECLARE_CLASS(CVSDKUncheckedException)
CORVANTA_HOST_DECLARE_CLASS(CVSDKIllegalStateException)
CORVANTA_HOST_DECLARE_CLASS(CVSDKCancellationException)
CORVANTA_HOST_DECLARE_CLASS(CVSDKError)
CORVANTA_HOST_DECLARE_CLASS(CVSDKEnum)
CORVANTA_HOST_DECLARE_CLASS(CVSDKEnumCompanion)
CORVANTA_HOST_DECLARE_CLASS(CVSDKBlock)
CORVANTA_HOST_DECLARE_CLASS(CVSDKFunction)

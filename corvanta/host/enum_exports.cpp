// CVSDKEnum, the base of every exported enum, and its companion.
#include "CVSDK/CVSDKEnum.h"
#include "corvanta/host/convert.h"

CORVANTA_HOST_CLASS(CVSDKEnum, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKEnumCompanion, CVSDKBase)

using namespace corvanta::host;

namespace {

CVSDKObject& enumCompanion() {
  // Built once, on first use, and marked immortal like the enum entries, so every caller gets the
  // same object for the life of the process.
  static auto* companion = [] {
    auto* c = new CVSDKObject(cls::CVSDKEnumCompanion());
    c->makeImmortal();
    return c;
  }();
  return *companion;
}

// Any enum handle passes here, whether a library EnumEntry<E> or an entry the host made, because
// both derive from EnumObject.
EnumObject& entry(CVSDKObject* object, const char* parameter) { return as<EnumObject>(object, parameter); }

}  // namespace

extern "C" {

CVSDK_EXPORT CVSDKObject* CVSDKEnum_initWithName_ordinal(const char* name, int32_t ordinal) {
  return guard(__func__, static_cast<CVSDKObject*>(nullptr), [&] {
    return make<EnumObject>(cls::CVSDKEnum(), textFromHost(name, "name"), ordinal).detach();
  });
}

CVSDK_EXPORT const char* CVSDKEnum_name(CVSDKObject* object) {
  // The name points into the entry's own string, so it stays valid only while the entry lives.
  return guard(__func__, static_cast<const char*>(nullptr),
               [&] { return entry(object, "entry").name().c_str(); });
}

CVSDK_EXPORT int32_t CVSDKEnum_ordinal(CVSDKObject* object) {
  return guard(__func__, 0, [&] { return entry(object, "entry").ordinal(); });
}

CVSDK_EXPORT int32_t CVSDKEnum_compareToOther(CVSDKObject* object, CVSDKObject* other) {
  return guard(__func__, 0, [&] {
    auto& a = entry(object, "entry");
    auto& b = entry(other, "other");
    // Entries of different enum classes fail the call instead of comparing. Within one class the
    // ordinals decide: ordinals 0 and 1 give -1.
    if (&a.objectClass() != &b.objectClass()) {
      throw corvanta::IllegalArgumentException(std::string("Entries of ") + a.objectClass().name +
                                               " and " + b.objectClass().name + " do not compare");
    }
    return a.ordinal() < b.ordinal() ? -1 : a.ordinal() > b.ordinal() ? 1 : 0;
  });
}

// All three accessors return the same companion, with no new reference for the host.
CVSDK_EXPORT CVSDKObject* CVSDKEnum_companion(void) { return &enumCompanion(); }
CVSDK_EXPORT CVSDKObject* CVSDKEnumCompanion_shared(void) { return &enumCompanion(); }
CVSDK_EXPORT CVSDKObject* CVSDKEnumCompanion_companion(void) { return &enumCompanion(); }

}  // extern "C"

// Platform facts for the host: CVSDKPlatform in both directions, CVSDKIOSPlatform and
// CVSDKPlatform_iosFunctions.
#include <CVSDK/CVSDKPlatform.h>

#include "corvanta/host/bridge.h"
#include "corvanta/platform/device/get_platform.h"
#include "corvanta/platform/device/ios_platform.h"

// Both CVSDKIOSPlatform and the internal CVSDKHostPlatform are declared with &CVSDKPlatform() as
// their protocol, so an object of either class passes where a CVSDKPlatform is asked for.
CORVANTA_HOST_PROTOCOL(CVSDKPlatform)
CORVANTA_HOST_CLASS(CVSDKIOSPlatform, CVSDKBase, &CVSDKPlatform())
CORVANTA_HOST_INTERNAL_CLASS(CVSDKHostPlatform, CVSDKBase, &CVSDKPlatform())
CORVANTA_HOST_CLASS(CVSDKPlatform_iosFunctions, CVSDKBase)

namespace corvanta::host {
namespace {

// A Platform built from the host's function table: each member calls one host function with the
// table's context as its first argument and converts what it answers.
class HostPlatform final : public Platform {
 public:
  // The table is copied into a HostTable held through a shared_ptr; the four members only read it.
  explicit HostPlatform(const CVSDKPlatformFunctions& functions)
      : table_(std::make_shared<HostTable<CVSDKPlatformFunctions>>(functions)) {}

  // The host answers an owned text object; text() adopts and converts it, and a failure names the
  // host function, e.g. "langTag".
  std::string langTag() const override { return text((*table_)->langTag((*table_)->context), "langTag"); }
  std::string name() const override { return text((*table_)->name((*table_)->context), "name"); }
  // No owned object is involved: the copied hex string's pointer is valid for the call only, and
  // the host's int32 is returned unchanged.
  std::int32_t hexToInt(std::string hex) const override {
    return (*table_)->hexToIntHex((*table_)->context, hex.c_str());
  }
  std::string intToHex(std::int32_t color) const override {
    return text((*table_)->intToHexColor((*table_)->context, color), "intToHexColor");
  }

 private:
  // Adopting first means the host's reference is released even when fromHost throws, e.g. on an
  // answer that is not a text.
  static std::string text(CVSDKObject* owned, const char* member) {
    Any answer = Any::adopt(owned);
    return fromHost<std::string>(answer.get(), member);
  }

  // Shared, so copies of the table can outlive a single call.
  std::shared_ptr<HostTable<CVSDKPlatformFunctions>> table_;
};

// The library's platform objects go out as CVSDKIOSPlatform, the host's own as themselves.
// Held under their own type, so that both CVSDKIOSPlatform_ and CVSDKPlatform_ members find them.
Any platformToHost(std::shared_ptr<Platform> platform) {
  // The cast runs on the shared_ptr, so `ios` shares ownership with `platform`; any other
  // Platform, including a HostPlatform, takes the second branch.
  if (auto ios = std::dynamic_pointer_cast<IOSPlatform>(platform)) return sharedToHost(std::move(ios), cls::CVSDKIOSPlatform());
  return sharedToHost(std::move(platform), cls::CVSDKHostPlatform());
}

// These four helpers serve both the CVSDKPlatform_ and the CVSDKIOSPlatform_ exports; P is the
// type sharedFromHost looks up under `self`.
template <class P>
const char* nameOf(const char* member, CVSDKObject* self) {
  // guard answers nullptr when the lambda fails; the text is handed out through lend on `self`,
  // not as a pointer into the temporary std::string, which dies when the lambda returns.
  return guard(member, (const char*)nullptr, [&] { return lend(*self, sharedFromHost<P>(self, "self")->name()); });
}
template <class P>
const char* langTagOf(const char* member, CVSDKObject* self) {
  return guard(member, (const char*)nullptr, [&] { return lend(*self, sharedFromHost<P>(self, "self")->langTag()); });
}
template <class P>
const char* intToHexOf(const char* member, CVSDKObject* self, std::int32_t color) {
  return guard(member, (const char*)nullptr,
               [&] { return lend(*self, sharedFromHost<P>(self, "self")->intToHex(color)); });
}
template <class P>
std::int32_t hexToIntOf(const char* member, CVSDKObject* self, const char* hex) {
  // The fallback here is 0; textFromHost converts the C string before the platform is called, so a
  // NULL `hex` fails inside guard.
  return guard(member, std::int32_t{0},
               [&] { return sharedFromHost<P>(self, "self")->hexToInt(textFromHost(hex, "hex")); });
}

}  // namespace
}  // namespace corvanta::host

using namespace corvanta;
using namespace corvanta::host;

extern "C" {

// __func__ gives the export's own name, e.g. "CVSDKPlatform_name", as the member reported on
// failure.
CVSDK_EXPORT const char* CVSDKPlatform_name(CVSDKObject* self) { return nameOf<Platform>(__func__, self); }
CVSDK_EXPORT const char* CVSDKPlatform_langTag(CVSDKObject* self) { return langTagOf<Platform>(__func__, self); }
CVSDK_EXPORT const char* CVSDKPlatform_intToHexColor(CVSDKObject* self, int32_t color) {
  return intToHexOf<Platform>(__func__, self, color);
}
CVSDK_EXPORT int32_t CVSDKPlatform_hexToIntHex(CVSDKObject* self, const char* hex) {
  return hexToIntOf<Platform>(__func__, self, hex);
}
// Each required() call checks that one function pointer of the table is set, so a table missing
// any of the four fails here, before a HostPlatform exists, and not at its first use.
CVSDK_EXPORT CVSDKObject* CVSDKPlatform_initWithFunctions(const CVSDKPlatformFunctions* functions) {
  return initFromHostTable(__func__, functions, [](const CVSDKPlatformFunctions& table) {
    required(table.name, "name");
    required(table.langTag, "langTag");
    required(table.intToHexColor, "intToHexColor");
    required(table.hexToIntHex, "hexToIntHex");
    // Typed as shared_ptr<Platform> so that platformToHost sees it as a Platform; not being an
    // IOSPlatform, it goes out as CVSDKHostPlatform.
    std::shared_ptr<Platform> platform = std::make_shared<HostPlatform>(table);
    // detach hands the new object's reference to the caller, who then owns it.
    return platformToHost(std::move(platform)).detach();
  });
}

// Each call makes a fresh IOSPlatform; the guard answers NULL if construction or export throws.
CVSDK_EXPORT CVSDKObject* CVSDKIOSPlatform_init(void) {
  return guard(__func__, (CVSDKObject*)nullptr, [] { return platformToHost(std::make_shared<IOSPlatform>()).detach(); });
}
CVSDK_EXPORT const char* CVSDKIOSPlatform_name(CVSDKObject* self) { return nameOf<IOSPlatform>(__func__, self); }
CVSDK_EXPORT const char* CVSDKIOSPlatform_langTag(CVSDKObject* self) { return langTagOf<IOSPlatform>(__func__, self); }
CVSDK_EXPORT const char* CVSDKIOSPlatform_intToHexColor(CVSDKObject* self, int32_t color) {
  return intToHexOf<IOSPlatform>(__func__, self, color);
}
CVSDK_EXPORT int32_t CVSDKIOSPlatform_hexToIntHex(CVSDKObject* self, const char* hex) {
  return hexToIntOf<IOSPlatform>(__func__, self, hex);
}

// getPlatform may answer either kind of Platform, and platformToHost picks the exported class from
// the object's dynamic type.
CVSDK_EXPORT CVSDKObject* CVSDKPlatform_iosFunctions_getPlatform(void) {
  return guard(__func__, (CVSDKObject*)nullptr, [] { return platformToHost(getPlatform()).detach(); });
}

}  // extern "C"

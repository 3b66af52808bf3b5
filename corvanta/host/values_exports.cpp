// Texts, number boxes and the unit value.
#include "CVSDK/CVSDKValues.h"
#include "corvanta/core/text/text.h"
#include "corvanta/host/convert.h"

namespace corvanta::host {

// Null is rejected by requiredText; the text then goes through text::wellFormed before use.
std::string textFromHost(const char* value, const char* parameter) {
  return text::wellFormed(requiredText(value, parameter));
}

// Unlike textFromHost, null here means an absent value rather than an error.
std::optional<std::string> optionalTextFromHost(const char* value) {
  if (!value) return std::nullopt;
  return text::wellFormed(value);
}

NumberObject& numberFromHost(CVSDKObject* o, const char* parameter) {
  return as<NumberObject>(o, parameter);
}

// A list yields its items and an array a snapshot of its elements at this moment. required runs
// first, so the array test never sees null.
std::vector<Any> listItemsFromHost(CVSDKObject* o, const char* parameter) {
  if (auto* list = dynamic_cast<ListObject*>(required(o, parameter))) return list->items();
  if (auto* array = dynamic_cast<ArrayObject*>(o)) return array->snapshot();
  throwWrongClass(parameter, cls::CVSDKList(), *o);
}

}  // namespace corvanta::host

using namespace corvanta::host;

namespace {

// The make step runs under guard for the named member, with null as the value guard falls back to;
// detach passes the new object's reference to the caller.
template <class Make>
CVSDKObject* owned(const char* member, Make&& make) {
  return guard(member, static_cast<CVSDKObject*>(nullptr), [&] { return make().detach(); });
}

// T{} is the fallback value: false, 0 or 0.0 depending on T.
template <class T>
T numberValue(const char* member, CVSDKObject* number) {
  return guard(member, T{}, [&] { return numberFromHost(number, "number").as<T>(); });
}

}  // namespace

extern "C" {

CVSDK_EXPORT CVSDKObject* CVSDKString_initWithUTF8String(const char* value) {
  return owned(__func__, [&] { return make<StringObject>(requiredText(value, "text")); });
}

CVSDK_EXPORT CVSDKObject* CVSDKString_initWithBytes_length(const char* bytes, size_t length) {
  return owned(__func__, [&] {
    // A null pointer is allowed only with length 0, which gives an empty string. Exactly length
    // bytes are copied, so ("ab\0c", 4) keeps all four bytes, embedded zero included.
    if (length) required(bytes, "bytes");
    return make<StringObject>(std::string(bytes ? bytes : "", length));
  });
}

// The pointer points into the StringObject's own text, so the host must not keep it beyond that
// object's life.
CVSDK_EXPORT const char* CVSDKString_UTF8String(CVSDKObject* string) {
  return guard(__func__, static_cast<const char*>(nullptr),
               [&] { return as<StringObject>(string, "string").text().c_str(); });
}

// Counts UTF-8 bytes, not characters: "é" counts 2.
CVSDK_EXPORT size_t CVSDKString_lengthOfBytes(CVSDKObject* string) {
  return guard(__func__, size_t{0}, [&] { return as<StringObject>(string, "string").text().size(); });
}

// Counts UTF-16 code units: "é" is 1, and a character outside the Basic Multilingual Plane is 2
// while taking 4 bytes.
CVSDK_EXPORT int32_t CVSDKString_length(CVSDKObject* string) {
  return guard(__func__, 0, [&] {
    return static_cast<int32_t>(corvanta::text::utf16Length(as<StringObject>(string, "string").text()));
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKBoolean_numberWithBool(bool value) {
  // Each factory records its Kind next to the value, and the Kind chooses the exported box class.
  return owned(__func__, [&] { return NumberObject::ofBool(value); });
}
CVSDK_EXPORT CVSDKObject* CVSDKByte_numberWithChar(int8_t value) {
  return owned(__func__, [&] { return NumberObject::ofSigned(NumberObject::Kind::Byte, value); });
}
CVSDK_EXPORT CVSDKObject* CVSDKShort_numberWithShort(int16_t value) {
  return owned(__func__, [&] { return NumberObject::ofSigned(NumberObject::Kind::Short, value); });
}
CVSDK_EXPORT CVSDKObject* CVSDKInt_numberWithInt(int32_t value) {
  return owned(__func__, [&] { return NumberObject::ofSigned(NumberObject::Kind::Int, value); });
}
CVSDK_EXPORT CVSDKObject* CVSDKLong_numberWithLongLong(int64_t value) {
  return owned(__func__, [&] { return NumberObject::ofSigned(NumberObject::Kind::Long, value); });
}
CVSDK_EXPORT CVSDKObject* CVSDKUByte_numberWithUnsignedChar(uint8_t value) {
  return owned(__func__, [&] { return NumberObject::ofUnsigned(NumberObject::Kind::UByte, value); });
}
CVSDK_EXPORT CVSDKObject* CVSDKUShort_numberWithUnsignedShort(uint16_t value) {
  return owned(__func__, [&] { return NumberObject::ofUnsigned(NumberObject::Kind::UShort, value); });
}
CVSDK_EXPORT CVSDKObject* CVSDKUInt_numberWithUnsignedInt(uint32_t value) {
  return owned(__func__, [&] { return NumberObject::ofUnsigned(NumberObject::Kind::UInt, value); });
}
CVSDK_EXPORT CVSDKObject* CVSDKULong_numberWithUnsignedLongLong(uint64_t value) {
  return owned(__func__, [&] { return NumberObject::ofUnsigned(NumberObject::Kind::ULong, value); });
}
CVSDK_EXPORT CVSDKObject* CVSDKFloat_numberWithFloat(float value) {
  return owned(__func__, [&] { return NumberObject::ofFloating(NumberObject::Kind::Float, value); });
}
CVSDK_EXPORT CVSDKObject* CVSDKDouble_numberWithDouble(double value) {
  return owned(__func__, [&] { return NumberObject::ofFloating(NumberObject::Kind::Double, value); });
}

// Each reader converts whatever kind the box holds to the requested type through NumberObject::as;
// a non-number fails and yields T{}.
CVSDK_EXPORT bool CVSDKNumber_boolValue(CVSDKObject* n) { return numberValue<bool>(__func__, n); }
CVSDK_EXPORT int8_t CVSDKNumber_charValue(CVSDKObject* n) { return numberValue<int8_t>(__func__, n); }
CVSDK_EXPORT int16_t CVSDKNumber_shortValue(CVSDKObject* n) {
  return numberValue<int16_t>(__func__, n);
}
CVSDK_EXPORT int32_t CVSDKNumber_intValue(CVSDKObject* n) { return numberValue<int32_t>(__func__, n); }
CVSDK_EXPORT int64_t CVSDKNumber_longLongValue(CVSDKObject* n) {
  return numberValue<int64_t>(__func__, n);
}
CVSDK_EXPORT uint8_t CVSDKNumber_unsignedCharValue(CVSDKObject* n) {
  return numberValue<uint8_t>(__func__, n);
}
CVSDK_EXPORT uint16_t CVSDKNumber_unsignedShortValue(CVSDKObject* n) {
  return numberValue<uint16_t>(__func__, n);
}
CVSDK_EXPORT uint32_t CVSDKNumber_unsignedIntValue(CVSDKObject* n) {
  return numberValue<uint32_t>(__func__, n);
}
CVSDK_EXPORT uint64_t CVSDKNumber_unsignedLongLongValue(CVSDKObject* n) {
  return numberValue<uint64_t>(__func__, n);
}
CVSDK_EXPORT float CVSDKNumber_floatValue(CVSDKObject* n) { return numberValue<float>(__func__, n); }
CVSDK_EXPORT double CVSDKNumber_doubleValue(CVSDKObject* n) { return numberValue<double>(__func__, n); }

// Both entry points return the same single instance on every call, and nothing is created.
CVSDK_EXPORT CVSDKObject* CVSDKUnit_unit(void) { return &UnitObject::instance(); }
CVSDK_EXPORT CVSDKObject* CVSDKUnit_shared(void) { return &UnitObject::instance(); }

}  // extern "C"

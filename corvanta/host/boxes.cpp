/*
 * Registers the class records of the box family, with every number kind placed under CVSDKNumber,
 * and implements the text, number and unit boxes. A NumberObject is built only through its factory
 * functions, which fill a signed, an unsigned and a double field at once, so that as<T>() can
 * later just pick one field. Equality, hash and text form are then chosen per kind: integer kinds
 * compare their unsigned field, floating kinds compare bits, and floating text always shows a
 * fraction or an exponent. The unit is one object for the whole process.
 */
#include "corvanta/host/boxes.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "corvanta/core/model/value.h"
#include "corvanta/core/text/text.h"

CORVANTA_HOST_CLASS(CVSDKString, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKNumber, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKBoolean, CVSDKNumber)
CORVANTA_HOST_CLASS(CVSDKByte, CVSDKNumber)
CORVANTA_HOST_CLASS(CVSDKShort, CVSDKNumber)
CORVANTA_HOST_CLASS(CVSDKInt, CVSDKNumber)
CORVANTA_HOST_CLASS(CVSDKLong, CVSDKNumber)
CORVANTA_HOST_CLASS(CVSDKUByte, CVSDKNumber)
CORVANTA_HOST_CLASS(CVSDKUShort, CVSDKNumber)
CORVANTA_HOST_CLASS(CVSDKUInt, CVSDKNumber)
CORVANTA_HOST_CLASS(CVSDKULong, CVSDKNumber)
CORVANTA_HOST_CLASS(CVSDKFloat, CVSDKNumber)
CORVANTA_HOST_CLASS(CVSDKDouble, CVSDKNumber)
CORVANTA_HOST_CLASS(CVSDKUnit, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKNothing, CVSDKBase)

namespace corvanta::host {
namespace {

// The switch covers every Kind, so the CVSDKNumber fallback is reached only by a value outside the
// enum.
const CVSDKClass& classOf(NumberObject::Kind kind) {
  using K = NumberObject::Kind;
  switch (kind) {
    case K::Boolean: return cls::CVSDKBoolean();
    case K::Byte: return cls::CVSDKByte();
    case K::Short: return cls::CVSDKShort();
    case K::Int: return cls::CVSDKInt();
    case K::Long: return cls::CVSDKLong();
    case K::UByte: return cls::CVSDKUByte();
    case K::UShort: return cls::CVSDKUShort();
    case K::UInt: return cls::CVSDKUInt();
    case K::ULong: return cls::CVSDKULong();
    case K::Float: return cls::CVSDKFloat();
    case K::Double: return cls::CVSDKDouble();
  }
  return cls::CVSDKNumber();
}

// The library's text form of a floating-point value: shortest round-trip digits, always with
// a fraction or an exponent.
std::string floatingText(double v, bool single) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  auto result = single ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v))
                       : std::to_chars(buffer, buffer + sizeof buffer, v);
  std::string out(buffer, result.ptr);
  // Shortest digits can look like an integer: 1.0 prints as 1 and becomes 1.0, while 1e+20 already
  // has an exponent and stays as it is. In single mode, 0.1f prints as 0.1 and not as its longer
  // double expansion.
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

}  // namespace

StringObject::StringObject(std::string text)
    : CVSDKObject(cls::CVSDKString()), text_(text::wellFormed(text)) {}

bool StringObject::isEqual(const CVSDKObject& other) const {
  const auto* o = dynamic_cast<const StringObject*>(&other);
  return o && o->text_ == text_;
}

std::int32_t StringObject::hash() const { return text::hash(text_); }

NumberObject::NumberObject(Kind kind, std::int64_t i, std::uint64_t u, double d)
    : CVSDKObject(classOf(kind)), kind_(kind), i_(i), u_(u), d_(d) {}

Ref<NumberObject> NumberObject::ofBool(bool v) {
  // All three fields are 1 or 0, so as<T>() gives the same truth value whatever T is.
  return Ref<NumberObject>::adopt(new NumberObject(Kind::Boolean, v ? 1 : 0, v ? 1 : 0, v ? 1 : 0));
}
Ref<NumberObject> NumberObject::ofSigned(Kind kind, std::int64_t v) {
  // Every field is filled from v; for example, Int -1 stores u_ as UINT64_MAX and d_ as -1.0.
  return Ref<NumberObject>::adopt(
      new NumberObject(kind, v, static_cast<std::uint64_t>(v), static_cast<double>(v)));
}
Ref<NumberObject> NumberObject::ofUnsigned(Kind kind, std::uint64_t v) {
  return Ref<NumberObject>::adopt(
      new NumberObject(kind, static_cast<std::int64_t>(v), v, static_cast<double>(v)));
}
Ref<NumberObject> NumberObject::ofFloating(Kind kind, double v) {
  // Out-of-range conversions to integers are undefined in C++: clamp them instead.
  const auto toSigned = [](double x) -> std::int64_t {
    if (std::isnan(x)) return 0;
    // These limits are 2^63 and 2^64 as doubles, and anything at or past them saturates. For
    // example, 1e19 gives INT64_MAX in the signed field and 10000000000000000000 in the unsigned
    // one.
    if (x >= 9.2233720368547758e18) return INT64_MAX;
    if (x <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<std::int64_t>(x);
  };
  const auto toUnsigned = [](double x) -> std::uint64_t {
    if (std::isnan(x) || x <= 0) return 0;
    if (x >= 1.8446744073709552e19) return UINT64_MAX;
    return static_cast<std::uint64_t>(x);
  };
  // A Float box is rounded to float first, so its integer fields, equality and hash all match the
  // value the float actually holds.
  if (kind == Kind::Float) v = static_cast<double>(static_cast<float>(v));
  return Ref<NumberObject>::adopt(new NumberObject(kind, toSigned(v), toUnsigned(v), v));
}

bool NumberObject::isUnsigned() const noexcept {
  return kind_ == Kind::UByte || kind_ == Kind::UShort || kind_ == Kind::UInt ||
         kind_ == Kind::ULong;
}

bool NumberObject::isEqual(const CVSDKObject& other) const {
  const auto* o = dynamic_cast<const NumberObject*>(&other);
  if (!o || o->kind_ != kind_) return false;
  // Comparing bits makes 0.0 and -0.0 unequal, while the isnan check makes NaNs with different
  // payloads equal.
  if (isFloating()) {
    // Bit equality, as the library's boxed floating-point values compare (NaN equals NaN).
    return std::memcmp(&d_, &o->d_, sizeof d_) == 0 || (std::isnan(d_) && std::isnan(o->d_));
  }
  // The kinds already match here, so Int 1 never equals Long 1. The unsigned field holds the bits
  // of every integer kind.
  return u_ == o->u_;
}

std::int32_t NumberObject::hash() const {
  switch (kind_) {
    case Kind::Boolean: return hashOf(i_ != 0);
    case Kind::Long:
    case Kind::ULong: return hashOf(i_);
    case Kind::Float: {
      const float f = static_cast<float>(d_);
      std::int32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      return bits;
    }
    case Kind::Double: {
      std::int64_t bits;
      std::memcpy(&bits, &d_, sizeof bits);
      return hashOf(bits);
    }
    // Narrow kinds hash to their signed field cut to 32 bits, so UInt 4000000000 wraps to a
    // negative hash.
    default: return static_cast<std::int32_t>(i_);
  }
}

std::string NumberObject::description() const {
  if (kind_ == Kind::Boolean) return i_ ? "true" : "false";
  if (isFloating()) return floatingText(d_, kind_ == Kind::Float);
  if (isUnsigned()) return std::to_string(u_);
  return std::to_string(i_);
}

UnitObject::UnitObject() : CVSDKObject(cls::CVSDKUnit()) { makeImmortal(); }

UnitObject& UnitObject::instance() {
  // The unit is created once and never deleted.
  static auto* unit = new UnitObject();
  return *unit;
}

}  // namespace corvanta::host

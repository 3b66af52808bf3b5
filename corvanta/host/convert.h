#pragma once
// Values across the boundary, both ways: toHost(value) gives the handle of a library value
// (an owning Ref), fromHost<T>(handle, "parameter") the library value of a handle, failing the
// call (IllegalArgumentException) for NULL where a value is required or for a handle of
// another kind. Texts passed as plain `const char*` use textFromHost() and optionalTextFromHost().
//
// Covered: Any (passed through), bool and numbers (boxes), std::string (CVSDKString), Unit,
// std::optional<T> (NULL when absent), std::vector<T> (CVSDKList; a CVSDKArray is accepted),
// std::set<T> (CVSDKMutableSet), std::map<K, V> (CVSDKMutableDictionary), std::exception_ptr
// (CVSDKThrowable; a CVSDKError is taken in by the inbound rule), enums with a HostEnum,
// records with a HostValue (ValueObject<T>), services with a HostShared (SharedObject<T>,
// one handle per object) and ResultState<T>.
#include <concepts>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "corvanta/core/model/result_state.h"
#include "corvanta/core/model/value.h"
#include "corvanta/core/text/text.h"
#include "corvanta/host/boxes.h"
#include "corvanta/host/collections.h"
#include "corvanta/host/enum_object.h"
#include "corvanta/host/error_object.h"
#include "corvanta/host/failure.h"
#include "corvanta/host/result_state_object.h"
#include "corvanta/host/throwable_object.h"

namespace corvanta::host {

template <class T, class Enable = void>
struct Convert;

template <class T>
Any toHost(const T& value) {
  return Convert<T>::toHost(value);
}
template <class T>
T fromHost(CVSDKObject* object, const char* parameter) {
  return Convert<T>::fromHost(object, parameter);
}

// Texts passed as `const char*`: the library keeps its own copy, malformed UTF-8 becomes
// U+FFFD.
std::string textFromHost(const char* value, const char* parameter);
std::optional<std::string> optionalTextFromHost(const char* value);
// A text the host reads as `const char*`: lent by `owner` (valid while it lives).
inline const char* lend(CVSDKObject& owner, const std::optional<std::string>& value) {
  return value ? owner.lendText(*value) : nullptr;
}

// ---- records: immutable values with equality, hash and text form -------------------------

// A family names the exported class of a record:
//   template <> struct corvanta::host::HostValue<AppInfo> {
//     static const CVSDKClass& cls() { return cls::CVSDKAppInfo(); }
//   };
template <class T>
struct HostValue;

template <class T>
concept ExportedValue = requires { HostValue<T>::cls(); };

template <ExportedValue T>
class ValueObject final : public CVSDKObject {
 public:
  explicit ValueObject(T value) : CVSDKObject(HostValue<T>::cls()), value_(std::move(value)) {}
  static const CVSDKClass& exportedClass() { return HostValue<T>::cls(); }

  const T& value() const noexcept { return value_; }

  bool isEqual(const CVSDKObject& other) const override {
    const auto* o = dynamic_cast<const ValueObject*>(&other);
    return o && value_ == o->value_;
  }
  std::int32_t hash() const override { return hashOf(value_); }
  std::string description() const override { return textOf(value_); }

 private:
  T value_;
};

// The record behind a handle (lent while the handle lives).
template <ExportedValue T>
const T& valueOf(CVSDKObject* object, const char* parameter) {
  return as<ValueObject<T>>(object, parameter).value();
}

// ---- services: library objects with identity, held by shared_ptr ------------------------

// A family names the exported class (or protocol) of a service type:
//   template <> struct corvanta::host::HostShared<AuthRepository> {
//     static const CVSDKClass& cls() { return cls::CVSDKAuthRepository(); }
//   };
template <class T>
struct HostShared;

template <class T>
concept ExportedShared = requires { HostShared<T>::cls(); };

class SharedObjectBase : public CVSDKObject {
 public:
  using CVSDKObject::CVSDKObject;
  // Throws the held object's pointer so that a catch clause converts it to any public base.
  virtual void throwPointer() const = 0;
  virtual std::shared_ptr<const void> holder() const = 0;
};

template <class T>
class SharedObject final : public SharedObjectBase {
 public:
  SharedObject(const CVSDKClass& cls, std::shared_ptr<T> object)
      : SharedObjectBase(cls), object_(std::move(object)) {}
  static const CVSDKClass& exportedClass() { return HostShared<T>::cls(); }

  const std::shared_ptr<T>& object() const noexcept { return object_; }
  void throwPointer() const override { throw object_.get(); }
  std::shared_ptr<const void> holder() const override { return object_; }

  std::string description() const override {
    if constexpr (HasToString<T>) {
      return object_->toString();
    } else {
      return CVSDKObject::description();
    }
  }

 private:
  std::shared_ptr<T> object_;
};

template <class T>
const void* identityKey(const T* object) {
  if constexpr (std::is_polymorphic_v<T>) {
    return dynamic_cast<const void*>(object);  // the whole object, whatever base points at it
  } else {
    return object;
  }
}

// The one handle of a service (its class given, e.g. for a host-implemented protocol).
template <class T>
Any sharedToHost(std::shared_ptr<T> object, const CVSDKClass& cls) {
  if (!object) return nullptr;
  const void* key = identityKey(object.get());
  return identityObject(key, [&] { return make<SharedObject<T>>(cls, std::move(object)); });
}

// The service behind a handle, as type T (an exact match, or T a public base of the held type).
template <class T>
std::shared_ptr<T> sharedFromHost(CVSDKObject* object, const char* parameter) {
  if (!object) throwNullParameter(parameter);
  if (auto* exact = dynamic_cast<SharedObject<T>*>(object)) return exact->object();
  if (auto* any = dynamic_cast<SharedObjectBase*>(object)) {
    try {
      any->throwPointer();
    } catch (T* p) {
      return std::shared_ptr<T>(any->holder(), p);
    } catch (...) {
    }
  }
  if constexpr (ExportedShared<T>) {
    throwWrongClass(parameter, HostShared<T>::cls(), *object);
  } else {
    throwWrongClass(parameter, cls::CVSDKBase(), *object);
  }
}

// ---- the conversions ---------------------------------------------------------------------

template <>
struct Convert<Any> {
  static Any toHost(const Any& v) { return v; }
  static Any fromHost(CVSDKObject* o, const char*) { return Any::retain(o); }
};

NumberObject& numberFromHost(CVSDKObject* o, const char* parameter);

template <>
struct Convert<bool> {
  static Any toHost(bool v) { return NumberObject::ofBool(v); }
  static bool fromHost(CVSDKObject* o, const char* p) { return numberFromHost(o, p).as<bool>(); }
};

#define CORVANTA_HOST_CONVERT_NUMBER(Type, Factory, K)                                    \
  template <>                                                                            \
  struct Convert<Type> {                                                                 \
    static Any toHost(Type v) { return NumberObject::Factory(NumberObject::Kind::K, v); }  \
    static Type fromHost(CVSDKObject* o, const char* p) {                                \
      return numberFromHost(o, p).as<Type>();                                            \
    }                                                                                    \
  };
CORVANTA_HOST_CONVERT_NUMBER(std::int8_t, ofSigned, Byte)
CORVANTA_HOST_CONVERT_NUMBER(std::int16_t, ofSigned, Short)
CORVANTA_HOST_CONVERT_NUMBER(std::int32_t, ofSigned, Int)
CORVANTA_HOST_CONVERT_NUMBER(std::int64_t, ofSigned, Long)
CORVANTA_HOST_CONVERT_NUMBER(std::uint8_t, ofUnsigned, UByte)
CORVANTA_HOST_CONVERT_NUMBER(std::uint16_t, ofUnsigned, UShort)
CORVANTA_HOST_CONVERT_NUMBER(std::uint32_t, ofUnsigned, UInt)
CORVANTA_HOST_CONVERT_NUMBER(std::uint64_t, ofUnsigned, ULong)
CORVANTA_HOST_CONVERT_NUMBER(float, ofFloating, Float)
CORVANTA_HOST_CONVERT_NUMBER(double, ofFloating, Double)
#undef CORVANTA_HOST_CONVERT_NUMBER

template <>
struct Convert<std::string> {
  static Any toHost(const std::string& v) { return make<StringObject>(v); }
  static std::string fromHost(CVSDKObject* o, const char* p) {
    return as<StringObject>(o, p).text();
  }
};

template <>
struct Convert<Unit> {
  static Any toHost(Unit) { return Any::retain(&UnitObject::instance()); }
  static Unit fromHost(CVSDKObject* o, const char* p) {
    as<UnitObject>(o, p);
    return Unit{};
  }
};

template <class T>
struct Convert<std::optional<T>> {
  static Any toHost(const std::optional<T>& v) { return v ? Convert<T>::toHost(*v) : nullptr; }
  static std::optional<T> fromHost(CVSDKObject* o, const char* p) {
    if (!o) return std::nullopt;
    return Convert<T>::fromHost(o, p);
  }
};

std::vector<Any> listItemsFromHost(CVSDKObject* o, const char* parameter);

template <class T>
struct Convert<std::vector<T>> {
  static Any toHost(const std::vector<T>& v) {
    std::vector<Any> items;
    items.reserve(v.size());
    for (const T& item : v) items.push_back(Convert<T>::toHost(item));
    return make<ListObject>(std::move(items));
  }
  static std::vector<T> fromHost(CVSDKObject* o, const char* p) {
    std::vector<T> out;
    for (const Any& item : listItemsFromHost(o, p)) out.push_back(Convert<T>::fromHost(item.get(), p));
    return out;
  }
};

template <class T>
struct Convert<std::set<T>> {
  static Any toHost(const std::set<T>& v) {
    auto set = make<SetObject>();
    for (const T& item : v) set->add(Convert<T>::toHost(item));
    return set;
  }
  static std::set<T> fromHost(CVSDKObject* o, const char* p) {
    std::set<T> out;
    for (const Any& item : as<SetObject>(o, p).snapshot()) {
      out.insert(Convert<T>::fromHost(item.get(), p));
    }
    return out;
  }
};

template <class K, class V>
struct Convert<std::map<K, V>> {
  static Any toHost(const std::map<K, V>& v) {
    auto dict = make<DictionaryObject>();
    for (const auto& [key, value] : v) dict->set(Convert<K>::toHost(key), Convert<V>::toHost(value));
    return dict;
  }
  static std::map<K, V> fromHost(CVSDKObject* o, const char* p) {
    auto& dict = as<DictionaryObject>(o, p);
    std::map<K, V> out;
    for (const Any& key : dict.keys()) {
      out.emplace(Convert<K>::fromHost(key.get(), p), Convert<V>::fromHost(dict.get(key), p));
    }
    return out;
  }
};

template <>
struct Convert<std::exception_ptr> {
  static Any toHost(const std::exception_ptr& v) { return throwableToHost(v); }
  static std::exception_ptr fromHost(CVSDKObject* o, const char* p) {
    return throwableFromHost(required(o, p), p);
  }
};

template <ExportedEnum E>
struct Convert<E> {
  static Any toHost(E v) { return Any::retain(EnumTable<E>::instance().entry(v)); }
  static E fromHost(CVSDKObject* o, const char* p) { return as<EnumEntry<E>>(o, p).value(); }
};

template <ExportedValue T>
struct Convert<T> {
  static Any toHost(const T& v) { return make<ValueObject<T>>(v); }
  static T fromHost(CVSDKObject* o, const char* p) { return valueOf<T>(o, p); }
};

template <class T>
struct Convert<std::shared_ptr<T>> {
  static Any toHost(const std::shared_ptr<T>& v) { return sharedToHost(v, HostShared<T>::cls()); }
  static std::shared_ptr<T> fromHost(CVSDKObject* o, const char* p) {
    return sharedFromHost<T>(o, p);
  }
};

template <class T>
struct Convert<ResultState<T>> {
  static Any toHost(const ResultState<T>& v) {
    return resultStateToHost(v, [](const T& data) { return Convert<T>::toHost(data); });
  }
};

}  // namespace corvanta::host

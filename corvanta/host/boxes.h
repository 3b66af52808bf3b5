#pragma once
// The small value objects: texts, number and boolean boxes, the unit value and host values.
#include <cstdint>
#include <string>
#include <type_traits>

#include "corvanta/host/classes.h"

namespace corvanta::host {

class StringObject final : public CVSDKObject {
 public:
  // Malformed UTF-8 becomes U+FFFD: the library only keeps well-formed texts.
  explicit StringObject(std::string text);
  static const CVSDKClass& exportedClass() { return cls::CVSDKString(); }

  const std::string& text() const noexcept { return text_; }
  bool isEqual(const CVSDKObject& other) const override;
  std::int32_t hash() const override;
  std::string description() const override { return text_; }

 private:
  std::string text_;
};

// One box of the CVSDKNumber family. The kind is the box's class; values compare like the
// library's: the same kind and the same value.
class NumberObject final : public CVSDKObject {
 public:
  enum class Kind { Boolean, Byte, Short, Int, Long, UByte, UShort, UInt, ULong, Float, Double };

  static Ref<NumberObject> ofBool(bool v);
  static Ref<NumberObject> ofSigned(Kind kind, std::int64_t v);
  static Ref<NumberObject> ofUnsigned(Kind kind, std::uint64_t v);
  static Ref<NumberObject> ofFloating(Kind kind, double v);
  static const CVSDKClass& exportedClass() { return cls::CVSDKNumber(); }

  Kind kind() const noexcept { return kind_; }
  bool isFloating() const noexcept { return kind_ == Kind::Float || kind_ == Kind::Double; }
  bool isUnsigned() const noexcept;
  // The value converted as C converts.
  template <class T>
  T as() const noexcept {
    if constexpr (std::is_same_v<T, bool>) {
      return isFloating() ? d_ != 0 : u_ != 0;
    } else if constexpr (std::is_floating_point_v<T>) {
      return isFloating() ? static_cast<T>(d_)
                          : isUnsigned() ? static_cast<T>(u_) : static_cast<T>(i_);
    } else {
      // Integers wrap as C converts; a floating value was clamped into range when boxed.
      return isUnsigned() ? static_cast<T>(u_) : static_cast<T>(i_);
    }
  }

  bool isEqual(const CVSDKObject& other) const override;
  std::int32_t hash() const override;
  std::string description() const override;

 private:
  NumberObject(Kind kind, std::int64_t i, std::uint64_t u, double d);
  Kind kind_;
  std::int64_t i_;
  std::uint64_t u_;
  double d_;
};

class UnitObject final : public CVSDKObject {
 public:
  static UnitObject& instance();
  static const CVSDKClass& exportedClass() { return cls::CVSDKUnit(); }
  std::int32_t hash() const override { return 0; }
  std::string description() const override { return "Unit"; }

 private:
  UnitObject();
};

// A pointer of the host's own, passed through unchanged.
class HostValueObject final : public CVSDKObject {
 public:
  HostValueObject(void* pointer, void (*destroy)(void*)) noexcept
      : CVSDKObject(cls::CVSDKHostValue()), pointer_(pointer), destroy_(destroy) {}
  ~HostValueObject() override {
    if (destroy_) destroy_(pointer_);
  }
  static const CVSDKClass& exportedClass() { return cls::CVSDKHostValue(); }
  void* pointer() const noexcept { return pointer_; }

 private:
  void* pointer_;
  void (*destroy_)(void*);
};

}  // namespace corvanta::host

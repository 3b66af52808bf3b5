#pragma once
// Enum entries as handles. Each entry of a library enum is one immortal object, so an entry
// always reaches the host as the same handle and compares by identity.
//
// A family describes its enum once, in its bridge header:
//   template <> struct corvanta::host::HostEnum<LocalType> {
//     static const CVSDKClass& cls() { return cls::CVSDKLocalType(); }
//     static constexpr LocalType entries[] = {LocalType::REGULAR, LocalType::PREMIUM};
//     static std::string name(LocalType v);
//   };
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvanta/host/collections.h"

namespace corvanta::host {

class EnumObject : public CVSDKObject {
 public:
  EnumObject(const CVSDKClass& cls, std::string name, std::int32_t ordinal)
      : CVSDKObject(cls), name_(std::move(name)), ordinal_(ordinal) {}
  static const CVSDKClass& exportedClass() { return cls::CVSDKEnum(); }

  const std::string& name() const noexcept { return name_; }
  std::int32_t ordinal() const noexcept { return ordinal_; }
  std::string description() const override { return name_; }

 private:
  std::string name_;
  std::int32_t ordinal_;
};

template <class E>
struct HostEnum;

template <class E>
concept ExportedEnum = requires(E e) {
  HostEnum<E>::cls();
  HostEnum<E>::entries;
  { HostEnum<E>::name(e) } -> std::convertible_to<std::string>;
};

template <class E>
class EnumEntry final : public EnumObject {
 public:
  EnumEntry(E value, std::int32_t ordinal)
      : EnumObject(HostEnum<E>::cls(), HostEnum<E>::name(value), ordinal), value_(value) {}
  static const CVSDKClass& exportedClass() { return HostEnum<E>::cls(); }
  E value() const noexcept { return value_; }

 private:
  E value_;
};

// The entries of one enum, made once, in declaration order.
template <ExportedEnum E>
class EnumTable {
 public:
  static const EnumTable& instance() {
    static const EnumTable* table = new EnumTable();  // entries live for the process
    return *table;
  }

  // The entry of `value` (lent; immortal).
  EnumEntry<E>* entry(E value) const {
    for (EnumEntry<E>* e : entries_) {
      if (e->value() == value) return e;
    }
    return nullptr;
  }
  // `entries`: one list made once (lent). `values`: a new array on every call.
  CVSDKObject* entriesList() const { return list_; }
  Ref<ArrayObject> values() const {
    std::vector<Any> items;
    for (EnumEntry<E>* e : entries_) items.push_back(Any::retain(e));
    return make<ArrayObject>(std::move(items));
  }

 private:
  EnumTable() {
    std::vector<Any> items;
    std::int32_t ordinal = 0;
    for (E value : HostEnum<E>::entries) {
      auto* e = new EnumEntry<E>(value, ordinal++);
      e->makeImmortal();
      entries_.push_back(e);
      items.push_back(Any::retain(e));
    }
    list_ = new ListObject(std::move(items));
    list_->makeImmortal();
  }
  std::vector<EnumEntry<E>*> entries_;
  ListObject* list_ = nullptr;
};

}  // namespace corvanta::host

#pragma once
// A value of any type, for the one rule that takes "any object": held by shared ownership and
// compared, hashed and printed by the held type's own operations.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "corvanta/core/model/value.h"

namespace corvanta {

class AnyValue {
 public:
  // The held type needs ==, and hashOf / textOf (value.h) or hashCode() / toString(). Texts,
  // string literals included, are held as std::string so that they compare by content.
  template <class T, class Stored = std::conditional_t<std::is_convertible_v<T, std::string_view>,
                                                       std::string, std::remove_cvref_t<T>>>
    requires(!std::is_same_v<std::remove_cvref_t<T>, AnyValue> &&
             requires(const Stored& v) {
               { v == v } -> std::convertible_to<bool>;
               hashOf(v);
               textOf(v);
             })
  explicit AnyValue(T&& value) : held_(std::make_shared<const Model<Stored>>(std::forward<T>(value))) {}

  bool equals(const AnyValue& other) const noexcept {
    return held_ == other.held_ || held_->equals(*other.held_);
  }
  std::int32_t hashCode() const noexcept { return held_->hashCode(); }
  std::string toString() const { return held_->toString(); }

  friend bool operator==(const AnyValue& a, const AnyValue& b) noexcept { return a.equals(b); }

  // The held value when it is of type T (texts are held as std::string); null otherwise.
  template <class T>
  const T* getIf() const noexcept {
    if (held_->type() != typeid(T)) return nullptr;
    return &static_cast<const Model<T>&>(*held_).value;
  }

 private:
  struct Concept {
    virtual ~Concept() = default;
    virtual const std::type_info& type() const noexcept = 0;
    virtual bool equals(const Concept& other) const noexcept = 0;
    virtual std::int32_t hashCode() const noexcept = 0;
    virtual std::string toString() const = 0;
  };
  template <class T>
  struct Model final : Concept {
    template <class U>
    explicit Model(U&& v) : value(std::forward<U>(v)) {}
    const std::type_info& type() const noexcept override { return typeid(T); }
    bool equals(const Concept& other) const noexcept override {
      return other.type() == typeid(T) && static_cast<const Model&>(other).value == value;
    }
    std::int32_t hashCode() const noexcept override { return hashOf(value); }
    std::string toString() const override { return textOf(value); }
    T value;
  };

  std::shared_ptr<const Concept> held_;
};

}  // namespace corvanta

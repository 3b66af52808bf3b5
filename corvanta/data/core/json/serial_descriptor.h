#pragma once
// What the codec knows of a type: its serial name, its kind and, for a record, its elements in
// field order (JSON key, alternative input names, whether it may be missing, its own descriptor);
// for an enumeration, its entries' serial values.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::json {

enum class SerialKind { STRING, BOOLEAN, INT, DOUBLE, ENUM, CLASS };

class SerialDescriptor;

struct ElementDescriptor {
  std::string name;
  std::vector<std::string> alternativeNames;
  bool isOptional = false;
  const SerialDescriptor* descriptor = nullptr;  // null for the entries of an enumeration
};

class SerialDescriptor {
 public:
  SerialDescriptor(std::string serialName, SerialKind kind, bool isNullable = false,
                   std::vector<ElementDescriptor> elements = {})
      : serialName_(std::move(serialName)),
        kind_(kind),
        isNullable_(isNullable),
        elements_(std::move(elements)) {}

  // The same type, admitting null.
  SerialDescriptor nullable() const {
    if (isNullable_) return *this;
    return SerialDescriptor(serialName_ + "?", kind_, true, elements_);
  }

  const std::string& serialName() const noexcept { return serialName_; }
  SerialKind kind() const noexcept { return kind_; }
  bool isNullable() const noexcept { return isNullable_; }
  std::size_t elementsCount() const noexcept { return elements_.size(); }
  const ElementDescriptor& element(std::size_t index) const { return elements_.at(index); }

  // The element whose key, or one of whose alternative names, is exactly `name`; -1 when none.
  int indexOf(std::string_view name) const noexcept {
    for (std::size_t i = 0; i < elements_.size(); ++i) {
      if (elements_[i].name == name) return static_cast<int>(i);
    }
    for (std::size_t i = 0; i < elements_.size(); ++i) {
      for (const auto& alternative : elements_[i].alternativeNames) {
        if (alternative == name) return static_cast<int>(i);
      }
    }
    return -1;
  }

 private:
  std::string serialName_;
  SerialKind kind_;
  bool isNullable_;
  std::vector<ElementDescriptor> elements_;
};

}  // namespace corvanta::json

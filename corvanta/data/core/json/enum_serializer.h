#pragma once
// An enumeration's JSON form: the JSON string of the entry's serial value.
#include <string>
#include <vector>

#include "corvanta/data/core/json/serializer.h"

namespace corvanta::json {

// `E` offers entries() and ordinal(); the serial values come in the entries' order.
template <class E>
class EnumSerializer final : public Serializer<E> {
 public:
  EnumSerializer(std::string serialName, const std::vector<std::string>& serialValues)
      : descriptor_(std::move(serialName), SerialKind::ENUM, false, elementsOf(serialValues)) {}

  const SerialDescriptor& descriptor() const override { return descriptor_; }
  void serialize(JsonWriter& out, const E& value) const override {
    out.writeString(descriptor_.element(static_cast<std::size_t>(value.ordinal())).name);
  }
  E deserialize(JsonReader& in) const override {
    return E::entries()[static_cast<std::size_t>(in.readEnum(descriptor_))];
  }

 private:
  static std::vector<ElementDescriptor> elementsOf(const std::vector<std::string>& serialValues) {
    std::vector<ElementDescriptor> elements;
    for (const auto& value : serialValues) elements.push_back(ElementDescriptor{value, {}, false, nullptr});
    return elements;
  }

  SerialDescriptor descriptor_;
};

}  // namespace corvanta::json

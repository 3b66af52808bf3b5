#pragma once
// A record's serializer, made from its descriptor: the serial name and, in field order, each
// element's key, accessor, alternative input names and (for an optional element) its default.
//
//   static const auto instance = makeRecordSerializer<Point>("com.example.Point",
//       requiredElement("x", &Point::x),
//       optionalElement("label", &Point::label, std::nullopt));
//
// Reading takes the keys in any order (a key that comes twice keeps its last value), fails with
// the missing-field error when required keys did not come, and builds the record with its
// constructor, which takes every field in declaration order. Writing puts the keys in field order
// and leaves out an optional element equal to its default unless the configuration says otherwise.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvanta/data/core/json/serializer.h"

namespace corvanta::json {

struct NoDefault {};

template <class Getter, class Default = NoDefault>
struct ElementSpec {
  std::string key;
  Getter getter;
  Default defaultValue;
  std::vector<std::string> alternativeNames;
};

template <class Getter>
ElementSpec<Getter> requiredElement(std::string key, Getter getter, std::vector<std::string> alternativeNames = {}) {
  return {std::move(key), getter, NoDefault{}, std::move(alternativeNames)};
}

template <class Getter, class Default>
ElementSpec<Getter, Default> optionalElement(std::string key, Getter getter, Default defaultValue,
                                             std::vector<std::string> alternativeNames = {}) {
  return {std::move(key), getter, std::move(defaultValue), std::move(alternativeNames)};
}

template <class T, class... Specs>
class RecordSerializer final : public Serializer<T> {
  static_assert(sizeof...(Specs) > 0 && sizeof...(Specs) <= 64, "a record has 1 to 64 elements");

  template <class Spec>
  struct Bound {
    using Value = std::remove_cvref_t<std::invoke_result_t<decltype(Spec::getter), const T&>>;
    decltype(Spec::getter) getter;
    const Serializer<Value>* serializer;
    std::optional<Value> defaultValue;  // engaged exactly for optional elements
  };
  using Slots = std::tuple<std::optional<typename Bound<Specs>::Value>...>;
  using Indices = std::index_sequence_for<Specs...>;

 public:
  RecordSerializer(std::string serialName, Specs... elements)
      : elements_(bind(elements)...),
        descriptor_(std::move(serialName), SerialKind::CLASS, false, describe(Indices{}, elements...)) {}

  const SerialDescriptor& descriptor() const override { return descriptor_; }

  void serialize(JsonWriter& out, const T& value) const override {
    out.beginObject();
    writeElements(out, value, Indices{});
    out.endObject();
  }

  T deserialize(JsonReader& in) const override {
    Slots slots;
    in.beginObject(descriptor_);
    for (int index = in.nextElement(); index != JsonReader::kDone; index = in.nextElement()) {
      readElement(in, index, slots, Indices{});
    }
    in.endObject();
    std::vector<std::string> missing;
    collectMissing(missing, slots, Indices{});
    if (!missing.empty()) in.failMissingFields(std::move(missing), descriptor_);
    return build(slots, Indices{});
  }

 private:
  template <class Spec>
  static Bound<Spec> bind(const Spec& element) {
    using Value = typename Bound<Spec>::Value;
    Bound<Spec> bound{element.getter, &serializerOf<Value>(), std::nullopt};
    if constexpr (!std::is_same_v<std::remove_cvref_t<decltype(element.defaultValue)>, NoDefault>) {
      bound.defaultValue.emplace(element.defaultValue);
    }
    return bound;
  }

  template <std::size_t... I>
  std::vector<ElementDescriptor> describe(std::index_sequence<I...>, const Specs&... elements) const {
    std::vector<ElementDescriptor> out;
    out.reserve(sizeof...(Specs));
    (out.push_back(ElementDescriptor{elements.key, elements.alternativeNames, std::get<I>(elements_).defaultValue.has_value(),
                                     &std::get<I>(elements_).serializer->descriptor()}),
     ...);
    return out;
  }

  template <std::size_t... I>
  void writeElements(JsonWriter& out, const T& value, std::index_sequence<I...>) const {
    (writeElement<I>(out, value), ...);
  }

  template <std::size_t I>
  void writeElement(JsonWriter& out, const T& value) const {
    const auto& element = std::get<I>(elements_);
    const auto& field = std::invoke(element.getter, value);
    if (element.defaultValue && !out.configuration().encodeDefaults && field == *element.defaultValue) return;
    out.key(descriptor_.element(I).name);
    element.serializer->serialize(out, field);
  }

  template <std::size_t... I>
  void readElement(JsonReader& in, int index, Slots& slots, std::index_sequence<I...>) const {
    ((index == static_cast<int>(I) ? (void)(std::get<I>(slots) = std::get<I>(elements_).serializer->deserialize(in))
                                   : void()),
     ...);
  }

  template <std::size_t... I>
  void collectMissing(std::vector<std::string>& missing, const Slots& slots, std::index_sequence<I...>) const {
    ((!std::get<I>(slots) && !std::get<I>(elements_).defaultValue ? missing.push_back(descriptor_.element(I).name)
                                                                   : void()),
     ...);
  }

  template <std::size_t... I>
  T build(Slots& slots, std::index_sequence<I...>) const {
    return T(valueOrDefault<I>(slots)...);
  }

  template <std::size_t I>
  typename std::tuple_element_t<I, Slots>::value_type valueOrDefault(Slots& slots) const {
    auto& slot = std::get<I>(slots);
    if (slot) return std::move(*slot);
    return *std::get<I>(elements_).defaultValue;
  }

  std::tuple<Bound<Specs>...> elements_;
  SerialDescriptor descriptor_;
};

template <class T, class... Specs>
RecordSerializer<T, Specs...> makeRecordSerializer(std::string serialName, Specs... elements) {
  return RecordSerializer<T, Specs...>(std::move(serialName), std::move(elements)...);
}

}  // namespace corvanta::json

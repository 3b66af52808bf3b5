/*
 * Declares the serializer interface, the built-in serializers that forward to one JsonWriter or
 * JsonReader call, and the nullable wrapper. It also picks each type's serializer at compile time
 * through DefaultSerializer: a type's own static serializer(), one of the four built-in
 * specializations, or a NullableSerializer built over the inner type's default for std::optional.
 * serializerOf is the single lookup used by callers such as the record serializer.
 */
#pragma once
// A serializer reads and writes one type, following its descriptor. Each type has one serializer
// object, created on first use and shared by every thread (it holds no per-call state).
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>

#include "corvanta/data/core/json/json_reader.h"
#include "corvanta/core/no_destroy.h"
#include "corvanta/data/core/json/json_writer.h"
#include "corvanta/data/core/json/serial_descriptor.h"

namespace corvanta::json {

// Type-erased face of any serializer, for callers that hold serializers of different types.
class AnySerializer {
 public:
  virtual ~AnySerializer() = default;
  virtual const SerialDescriptor& descriptor() const = 0;
};

template <class T>
class Serializer : public AnySerializer {
 public:
  using Value = T;
  // Writes exactly one JSON value and never a key; the enclosing record writes the key first.
  virtual void serialize(JsonWriter& out, const T& value) const = 0;
  virtual T deserialize(JsonReader& in) const = 0;
};

// ---- the built-in serializers ---------------------------------------------------------------

class StringSerializer final : public Serializer<std::string> {
 public:
  const SerialDescriptor& descriptor() const override;
  void serialize(JsonWriter& out, const std::string& value) const override { out.writeString(value); }
  std::string deserialize(JsonReader& in) const override { return in.readString(); }
};

class BooleanSerializer final : public Serializer<bool> {
 public:
  const SerialDescriptor& descriptor() const override;
  void serialize(JsonWriter& out, const bool& value) const override { out.writeBoolean(value); }
  bool deserialize(JsonReader& in) const override { return in.readBoolean(); }
};

class IntSerializer final : public Serializer<std::int32_t> {
 public:
  const SerialDescriptor& descriptor() const override;
  void serialize(JsonWriter& out, const std::int32_t& value) const override { out.writeInt(value); }
  std::int32_t deserialize(JsonReader& in) const override { return in.readInt(); }
};

class DoubleSerializer final : public Serializer<double> {
 public:
  const SerialDescriptor& descriptor() const override;
  void serialize(JsonWriter& out, const double& value) const override { out.writeDouble(value); }
  double deserialize(JsonReader& in) const override { return in.readDouble(); }
};

// An absent value is the JSON null.
template <class T>
class NullableSerializer final : public Serializer<std::optional<T>> {
 public:
  // The descriptor is copied with its serial name marked nullable, for example "Int" becomes
  // "Int?". inner_ is only a reference, so the wrapped serializer must outlive this one.
  explicit NullableSerializer(const Serializer<T>& inner)
      : inner_(inner), descriptor_(inner.descriptor().nullable()) {}
  const SerialDescriptor& descriptor() const override { return descriptor_; }
  void serialize(JsonWriter& out, const std::optional<T>& value) const override {
    if (value) {
      inner_.serialize(out, *value);
    } else {
      out.writeNull();
    }
  }
  std::optional<T> deserialize(JsonReader& in) const override {
    // A null always maps to the empty optional. So for std::optional<std::optional<T>>, an engaged
    // but empty value writes null and reads back as the outer empty optional.
    if (in.tryReadNull()) return std::nullopt;
    return inner_.deserialize(in);
  }

 private:
  const Serializer<T>& inner_;
  SerialDescriptor descriptor_;
};

// ---- the serializer of a type --------------------------------------------------------------

template <class T>
concept HasSerializer = requires {
  { T::serializer() } -> std::convertible_to<const Serializer<T>&>;
};

// Only declared, so asking for a type with none of the specializations below fails to compile.
template <class T>
struct DefaultSerializer;

// Chosen when the type has a static serializer() returning something convertible to const
// Serializer<T>&.
template <HasSerializer T>
struct DefaultSerializer<T> {
  static const Serializer<T>& get() { return T::serializer(); }
};
template <>
struct DefaultSerializer<std::string> {
  static const Serializer<std::string>& get();
};
template <>
struct DefaultSerializer<bool> {
  static const Serializer<bool>& get();
};
template <>
struct DefaultSerializer<std::int32_t> {
  static const Serializer<std::int32_t>& get();
};
template <>
struct DefaultSerializer<double> {
  static const Serializer<double>& get();
};
template <class T>
struct DefaultSerializer<std::optional<T>> {
  static const Serializer<std::optional<T>>& get() {
    // One wrapper per T, built on the first call around T's default serializer; for example
    // std::optional<std::int32_t> wraps the shared IntSerializer.
    static const NoDestroy<NullableSerializer<T>> instance(DefaultSerializer<T>::get());
    return *instance;
  }
};

template <class T>
const Serializer<T>& serializerOf() {
  return DefaultSerializer<T>::get();
}

}  // namespace corvanta::json

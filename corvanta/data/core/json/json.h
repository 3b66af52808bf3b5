#pragma once
// The JSON codec: decode<T>(text) and encode<T>(value) under one configuration, through the
// type's one serializer. Failures to read are SerializationException kinds (MissingFieldException
// or JsonDecodingException); writing fails only for a non-finite number the configuration refuses.
#include <string>
#include <string_view>

#include "corvanta/data/core/json/json_configuration.h"
#include "corvanta/data/core/json/json_exceptions.h"
#include "corvanta/data/core/json/serializer.h"

namespace corvanta::json {

class Json {
 public:
  explicit Json(JsonConfiguration configuration = {}) : configuration_(configuration) {}

  const JsonConfiguration& configuration() const noexcept { return configuration_; }

  template <class T>
  T decode(const Serializer<T>& serializer, std::string_view text) const {
    JsonReader reader(text, configuration_);
    T value = serializer.deserialize(reader);
    reader.expectEnd();
    return value;
  }
  template <class T>
  T decode(std::string_view text) const {
    return decode(serializerOf<T>(), text);
  }

  template <class T>
  std::string encode(const Serializer<T>& serializer, const T& value) const {
    JsonWriter writer(configuration_);
    serializer.serialize(writer, value);
    return std::move(writer).take();
  }
  template <class T>
  std::string encode(const T& value) const {
    return encode(serializerOf<T>(), value);
  }

 private:
  JsonConfiguration configuration_;
};

// The library's one configuration, used for every request and answer body: undeclared keys
// skipped, lenient input, coercion of invalid optional values, special floating-point values,
// indented output, defaults left out.
const Json& sdkJson();

}  // namespace corvanta::json

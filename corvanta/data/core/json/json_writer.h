#pragma once
// The codec's writer: compact, or indented with one member per line and 4 blanks per level.
#include <cstdint>
#include <string>
#include <string_view>

#include "corvanta/data/core/json/json_configuration.h"

namespace corvanta::json {

class JsonWriter {
 public:
  explicit JsonWriter(const JsonConfiguration& configuration) : configuration_(configuration) {}

  const JsonConfiguration& configuration() const noexcept { return configuration_; }

  void beginObject();
  void key(std::string_view name);
  void endObject();

  // Texts are written as valid UTF-8: a malformed byte becomes U+FFFD.
  void writeString(std::string_view value);
  void writeBoolean(bool value);
  void writeInt(std::int32_t value);
  // Non-finite values only when the configuration allows them (JsonEncodingException otherwise).
  void writeDouble(double value);
  void writeNull();

  std::string take() && { return std::move(out_); }

 private:
  void newLine();

  const JsonConfiguration& configuration_;
  std::string out_;
  int depth_ = 0;
  bool first_ = true;
};

}  // namespace corvanta::json

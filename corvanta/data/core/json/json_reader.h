#pragma once
// The codec's reader: a forward scanner over the JSON text that the serializers drive, with the
// lenient rules of the configuration and the JSON path of its position for error messages.
// Skipped values are walked without recursion, so deeply nested input cannot exhaust the stack.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvanta/data/core/json/json_configuration.h"
#include "corvanta/data/core/json/serial_descriptor.h"

namespace corvanta::json {

class JsonReader {
 public:
  static constexpr int kDone = -1;

  JsonReader(std::string_view input, const JsonConfiguration& configuration);

  const JsonConfiguration& configuration() const noexcept { return configuration_; }

  // A record: '{', then the index of each element as its key comes (unknown keys skipped or
  // refused, coerced values passed over), kDone at '}', then endObject().
  void beginObject(const SerialDescriptor& descriptor);
  int nextElement();
  void endObject();

  std::string readString();
  bool readBoolean();
  std::int32_t readInt();
  double readDouble();
  // The index of the entry of `descriptor` (an enumeration) whose serial value the text is.
  int readEnum(const SerialDescriptor& descriptor);
  // Consumes a bare null literal; false (and nothing consumed) when the next value is anything else.
  bool tryReadNull();

  // Only blanks may follow the value that was read.
  void expectEnd();

  // "$", then ".key" for each object being read.
  std::string path() const;

  [[noreturn]] void fail(const std::string& what) const;
  [[noreturn]] void failMissingFields(std::vector<std::string> keys, const SerialDescriptor& descriptor) const;

 private:
  struct Frame {
    const SerialDescriptor* descriptor;
    int index = -1;
    std::string unknownKey;  // the key being skipped, shown in the path
    bool first = true;
  };

  void skipBlanks() noexcept;
  char peekChar() noexcept;  // after blanks; '\0' at the end (check atEnd())
  bool atEnd() const noexcept { return pos_ >= input_.size(); }
  std::string describeNext() const;

  std::string_view readLiteral();  // a run of characters that are no JSON punctuation
  std::string readQuoted();        // at '"'
  std::string readKey();
  // A text, quoted or (when lenient) bare; absent when the next token is neither.
  std::optional<std::string> peekText();
  void skipValue();
  void skipPrimitive();
  bool coerced(const ElementDescriptor& element);

  std::string_view input_;
  std::size_t pos_ = 0;
  const JsonConfiguration& configuration_;
  std::vector<Frame> frames_;
};

}  // namespace corvanta::json

#pragma once
// The codec's reader: a forward scanner over the JSON text that the serializers drive, with the
// lenient rules of the configuration and the JSON path of its position for error messages.
// Skipped values are walked without recursion, so deeply nested input cannot exhaust the stack.
// Keys and texts are looked at in place in the input; only a text with an escape or a malformed
// UTF-8 sequence is rebuilt, in a buffer the reader keeps.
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
  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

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
    const SerialDescriptor* descriptor = nullptr;
    int index = -1;
    std::string_view unknownKey;  // the key being skipped, shown in the path
    bool first = true;
  };
  // Records nest as deep as their types do: a few frames, kept inside the reader.
  static constexpr std::size_t kInlineFrames = 8;

  static constexpr bool isBlank(char c) noexcept { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
  // Most tokens follow no blank: that case stays inline.
  void skipBlanks() noexcept {
    if (pos_ < input_.size() && isBlank(input_[pos_])) skipBlankRun();
  }
  void skipBlankRun() noexcept;
  char peekChar() noexcept;  // after blanks; '\0' at the end (check atEnd())
  bool atEnd() const noexcept { return pos_ >= input_.size(); }
  std::string describeNext() const;

  std::string_view readLiteral();  // a run of characters that are no JSON punctuation
  // At '"': the text up to the closing quote, unescaped and with malformed UTF-8 repaired; a view
  // of the input, or of scratch_ when it had to be rebuilt (valid until the next text is read).
  std::string_view readQuotedText();
  void skipQuoted();  // at '"': past the closing quote, escapes checked, nothing built
  // At '\\': past the escape sequence, its character appended to `out` when there is one.
  void readEscape(std::string* out);
  std::string_view readStringText();
  std::string_view readKey();
  void skipKey();
  // A text, quoted or (when lenient) bare; absent when the next token is neither.
  std::optional<std::string_view> peekText();
  void skipValue();
  void skipPrimitive();
  bool coerced(const ElementDescriptor& element);
  void pushFrame(const SerialDescriptor& descriptor);

  std::string_view input_;
  std::size_t pos_ = 0;
  const JsonConfiguration& configuration_;
  std::string scratch_;
  std::string unknownKeyText_;  // an unknown key that had to be rebuilt; only the innermost record skips one
  Frame* frames_;
  std::size_t depth_ = 0;
  std::size_t capacity_ = kInlineFrames;
  Frame inlineFrames_[kInlineFrames];
  std::vector<Frame> spilledFrames_;
};

}  // namespace corvanta::json

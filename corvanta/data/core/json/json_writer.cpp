/*
 * Builds JSON text in an internal string that take() moves out once writing is done. The caller
 * drives it in order: beginObject, then for each member a key call followed by exactly one value
 * call (a write method or a nested beginObject/endObject), then endObject. depth_ sets the
 * indentation and first_ decides whether the next key needs a leading comma. In pretty mode every
 * key starts on its own indented line and the closing brace returns to the parent's indentation.
 */
#include "corvanta/data/core/json/json_writer.h"

#include <charconv>
#include <cmath>

#include "corvanta/core/text/text.h"
#include "corvanta/data/core/json/json_exceptions.h"

namespace corvanta::json {

// Indents 4 blanks per open object, so at depth 2 a key line starts with 8 blanks; compact output
// gets neither the newline nor the blanks.
void JsonWriter::newLine() {
  if (!configuration_.prettyPrint) return;
  out_ += '\n';
  out_.append(static_cast<std::size_t>(depth_) * 4, ' ');
}

// first_ is set so the object's first key gets no comma.
void JsonWriter::beginObject() {
  out_ += '{';
  ++depth_;
  first_ = true;
}

void JsonWriter::key(std::string_view name) {
  if (!first_) out_ += ',';
  first_ = false;
  newLine();
  writeString(name);
  out_ += configuration_.prettyPrint ? ": " : ":";
}

// An empty object still goes through newLine, so in pretty mode at top level it reads "{" newline
// "}". Clearing first_ makes the parent's next key add its comma.
void JsonWriter::endObject() {
  --depth_;
  newLine();
  out_ += '}';
  first_ = false;
}

void JsonWriter::writeString(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Reserves only for the unescaped case; escapes and replacement characters may still grow the
  // string.
  out_.reserve(out_.size() + value.size() + 2);
  out_ += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(value.data());
  const auto* end = p + value.size();
  while (p < end) {
    const unsigned char c = *p;
    // A non-ASCII byte starts a sequence that is copied whole when well formed.
    if (c >= 0x80) {
      const std::size_t n =
          text::wellFormedLength(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)));
      // Only the offending byte is replaced and skipped, so the following byte is checked afresh
      // as a possible start.
      if (n == 0) {
        out_ += "\xEF\xBF\xBD";  // U+FFFD
        ++p;
      } else {
        out_.append(reinterpret_cast<const char*>(p), n);
        p += n;
      }
      continue;
    }
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      case '\b': out_ += "\\b"; break;
      case '\f': out_ += "\\f"; break;
      default:
        if (c < 0x20) {
          out_ += "\\u00";
          out_ += kHex[c >> 4];
          out_ += kHex[c & 0xF];
        } else {
          out_ += static_cast<char>(c);
        }
    }
    ++p;
  }
  out_ += '"';
}

void JsonWriter::writeBoolean(bool value) { out_ += value ? "true" : "false"; }

void JsonWriter::writeInt(std::int32_t value) { out_ += std::to_string(value); }

void JsonWriter::writeDouble(double value) {
  if (!std::isfinite(value)) {
    if (!configuration_.allowSpecialFloatingPointValues) {
      throw JsonEncodingException(std::optional<std::string>(
          "Unexpected special floating-point value, which the configuration does not allow"));
    }
    // These bare tokens are not standard JSON and appear only when the configuration allows them.
    out_ += std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
    return;
  }
  char buffer[32];
  // to_chars without a format gives the shortest text that reads back to the same double, for
  // example "0.1" or "1e+20".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  const std::string_view digits(buffer, static_cast<std::size_t>(result.ptr - buffer));
  out_ += digits;
  // Integral values keep a fraction so they read back as floating-point numbers.
  if (digits.find_first_of(".e") == std::string_view::npos) out_ += ".0";
}

void JsonWriter::writeNull() { out_ += "null"; }

}  // namespace corvanta::json

/*
 * Implements the reader as one position, pos_, moved forward over the input by scanning helpers.
 * Each record being read has a frame on a stack that holds its descriptor, the element or unknown
 * key last read, and whether a comma is due. The first eight frames live inside the reader, and
 * deeper ones spill into a vector. path() walks these frames for error messages. Texts come back
 * as views of the input or of scratch_, and the next text read overwrites scratch_. Each failure
 * throws through fail() with pos_, so several readers rewind pos_ to the token's start first.
 */
#include "corvanta/data/core/json/json_reader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "corvanta/core/text/text.h"
#include "corvanta/data/core/json/json_exceptions.h"

namespace corvanta::json {
namespace {

// Every character that is not JSON punctuation or a blank belongs to a bare literal.
constexpr bool isLiteralChar(char c) noexcept {
  // Control characters other than the four blanks, and every byte of 0x80 or above, count as
  // literal characters, so a bare run goes on through them.
  switch (c) {
    case ' ': case '\t': case '\n': case '\r':
    case ',': case ':': case '"': case '\\':
    case '{': case '}': case '[': case ']':
      return false;
    default:
      return true;
  }
}

constexpr bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The first '"', '\\' or, when asked, non-ASCII byte of `text` at or after `from`; the size when
// none. Texts make most of an answer, so they are scanned 16 bytes at a time where the machine
// can, then 8 at a time (all of it elsewhere), then byte by byte.
template <bool kStopAtNonAscii>
std::size_t findTextStop(std::string_view text, std::size_t from) noexcept {
  const char* data = text.data();
  const std::size_t size = text.size();
  std::size_t at = from;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  for (; at + 16 <= size; at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    // Each of the 16 lanes is compared with both stop characters. movemask packs each lane's high
    // bit into bit i, so the lowest set bit is the first stop: a quote at lane 5 gives stops
    // 0b100000 and returns at + 5.
    int stops = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)));
    // movemask of the raw chunk is set exactly for the bytes of 0x80 or above.
    if constexpr (kStopAtNonAscii) stops |= _mm_movemask_epi8(chunk);  // the bytes' high bits
    if (stops != 0) return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(stops)));
  }
#endif
  // Only on little-endian machines does the byte at the lowest address sit in the lowest bits,
  // which the countr_zero / 8 below relies on.
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    // The high bit of each byte equal to `c`: exact up to the first match, which is all we use.
    const auto matches = [](std::uint64_t word, unsigned char c) noexcept {
      // x has a zero byte exactly where the word holds c, and the subtract-and-mask sets the high
      // bit of such zero bytes.
      const std::uint64_t x = word ^ (kOnes * c);
      return (x - kOnes) & ~x & kHighs;
    };
    for (; at + 8 <= size; at += 8) {
      std::uint64_t word;
      std::memcpy(&word, data + at, sizeof word);
      std::uint64_t stops = matches(word, '"') | matches(word, '\\');
      if constexpr (kStopAtNonAscii) stops |= word & kHighs;
      // A match in byte 3 sets bit 31, and countr_zero(31) / 8 gives 3.
      if (stops != 0) return at + static_cast<std::size_t>(std::countr_zero(stops)) / 8;
    }
  }
  // The fewer than 8 bytes left over, or every byte when neither wide path applies.
  for (; at < size; ++at) {
    const auto c = static_cast<unsigned char>(data[at]);
    if (c == '"' || c == '\\' || (kStopAtNonAscii && c >= 0x80)) return at;
  }
  return size;
}

// A short, printable rendering of input text for messages.
std::string excerpt(std::string_view text) {
  // At most 40 bytes are shown, with unprintable ones written as \xHH (a newline becomes \x0A) and
  // "..." added when the text was longer.
  constexpr std::size_t kMax = 40;
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < kMax; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  if (text.size() > kMax) out += "...";
  return out;
}

// Yields -1 for any non-hex character, which readUnit takes as a malformed escape.
int hexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool isSpecialFloat(std::string_view token) noexcept {
  return token == "NaN" || token == "Infinity" || token == "-Infinity";
}

}  // namespace

// frames_ starts on the inline array, with capacity_ at kInlineFrames, until pushFrame spills.
JsonReader::JsonReader(std::string_view input, const JsonConfiguration& configuration)
    : input_(input), configuration_(configuration), frames_(inlineFrames_) {}

// ---- scanning -------------------------------------------------------------------------------

void JsonReader::skipBlankRun() noexcept {
#if defined(__SSE2__)
  // Indented answers have runs of blanks before every key: 16 bytes at a time.
  for (; pos_ + 16 <= input_.size(); pos_ += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input_.data() + pos_));
    const __m128i blanks = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))),
        _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\t'))));
    // Bits set for the bytes that are not blanks; the lowest is where the run ends. Input shorter
    // than 16 bytes from pos_ falls through to the byte loop.
    const auto others = ~static_cast<unsigned>(_mm_movemask_epi8(blanks)) & 0xFFFFu;
    if (others != 0) {
      pos_ += static_cast<std::size_t>(std::countr_zero(others));
      return;
    }
  }
#endif
  while (pos_ < input_.size() && isBlank(input_[pos_])) ++pos_;
}

// A '\0' byte in the input looks the same as the end, so callers check atEnd() as well.
char JsonReader::peekChar() noexcept {
  skipBlanks();
  return atEnd() ? '\0' : input_[pos_];
}

std::string JsonReader::describeNext() const {
  if (atEnd()) return "'EOF'";
  std::string out(1, '\'');
  out += excerpt(input_.substr(pos_, 1));
  out += '\'';
  return out;
}

// Yields an empty view when the current character is punctuation, a blank or the end.
std::string_view JsonReader::readLiteral() {
  const std::size_t start = pos_;
  while (pos_ < input_.size() && isLiteralChar(input_[pos_])) ++pos_;
  return input_.substr(start, pos_ - start);
}

// A text read from the input has every malformed UTF-8 sequence replaced by U+FFFD, as every
// other way in for text does: equal records then print and cross to the host alike.
std::string_view JsonReader::readQuotedText() {
  ++pos_;  // the opening quote
  const std::size_t start = pos_;
  std::size_t runStart = start;  // the raw characters not yet copied into scratch_
  bool rebuilt = false;
  bool malformed = false;
  while (true) {
    pos_ = findTextStop<true>(input_, pos_);
    if (atEnd()) fail("Expected quotation mark '\"', but had 'EOF' instead");
    const char c = input_[pos_];
    if (c == '"') break;
    if (c == '\\') {
      // scratch_ is cleared only at the first escape of this text, so every later escape and raw
      // run append to the same rebuilt copy.
      if (!rebuilt) scratch_.clear();
      rebuilt = true;
      scratch_.append(input_.substr(runStart, pos_ - runStart));
      readEscape(&scratch_);
      runStart = pos_;
      continue;
    }
    // A sequence is never cut by an escape (escapes yield whole characters), so checking the raw
    // runs finds exactly the malformed sequences of the whole text.
    const std::size_t length = text::wellFormedLength(input_.substr(pos_));
    malformed = malformed || length == 0;
    pos_ += std::max<std::size_t>(length, 1);
  }
  // With no escape, the result is a view straight into the input.
  std::string_view text = input_.substr(start, pos_ - start);
  if (rebuilt) {
    scratch_.append(input_.substr(runStart, pos_ - runStart));
    text = scratch_;
  }
  ++pos_;  // the closing quote
  if (malformed) {
    // The repair runs over the text as already unescaped and replaces scratch_ with the repaired
    // copy.
    scratch_ = text::wellFormed(text);
    text = scratch_;
  }
  return text;
}

void JsonReader::skipQuoted() {
  ++pos_;  // the opening quote
  while (true) {
    // Nothing is built, so UTF-8 is not checked here; only quotes and escapes stop the scan.
    pos_ = findTextStop<false>(input_, pos_);
    if (atEnd()) fail("Expected quotation mark '\"', but had 'EOF' instead");
    if (input_[pos_] == '"') {
      ++pos_;
      return;
    }
    readEscape(nullptr);
  }
}

void JsonReader::readEscape(std::string* out) {
  ++pos_;  // the backslash
  if (atEnd()) fail("Unexpected EOF after escape character");
  const char escaped = input_[pos_];
  char plain = 0;
  switch (escaped) {
    case '"': plain = '"'; break;
    case '\\': plain = '\\'; break;
    case '/': plain = '/'; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': {
      // Yields -1 when fewer than four characters remain or any of them is not a hex digit.
      auto readUnit = [this](std::size_t at) -> int {
        if (at + 4 > input_.size()) return -1;
        int value = 0;
        for (std::size_t i = at; i < at + 4; ++i) {
          const int digit = hexValue(input_[i]);
          if (digit < 0) return -1;
          value = value * 16 + digit;
        }
        return value;
      };
      const int unit = readUnit(pos_ + 1);
      if (unit < 0) fail("Invalid unicode escape sequence '\\u" + excerpt(input_.substr(pos_ + 1, 4)) + "'");
      // pos_ now sits on the last hex digit, which the +1, +3 and +6 offsets below count from.
      pos_ += 4;
      char32_t cp = static_cast<char32_t>(unit);
      if (unit >= 0xD800 && unit <= 0xDBFF && pos_ + 2 < input_.size() && input_[pos_ + 1] == '\\' &&
          input_[pos_ + 2] == 'u') {
        const int low = readUnit(pos_ + 3);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
          pos_ += 6;
        }
      }
      if (out != nullptr) text::appendUtf8(*out, cp);  // a lone surrogate becomes U+FFFD
      ++pos_;
      return;
    }
    default:
      fail("Invalid escaped char '" + excerpt(input_.substr(pos_, 1)) + "'");
  }
  if (out != nullptr) *out += plain;
  ++pos_;
}

// A bare key is allowed only when lenient, and then as a literal run.
std::string_view JsonReader::readKey() {
  skipBlanks();
  if (!atEnd()) {
    if (input_[pos_] == '"') return readQuotedText();
    if (configuration_.isLenient && isLiteralChar(input_[pos_])) return readLiteral();
  }
  fail("Expected quotation mark '\"', but had " + describeNext() + " instead");
}

void JsonReader::skipKey() {
  skipBlanks();
  if (!atEnd()) {
    if (input_[pos_] == '"') return skipQuoted();
    if (configuration_.isLenient && isLiteralChar(input_[pos_])) {
      readLiteral();
      return;
    }
  }
  fail("Expected quotation mark '\"', but had " + describeNext() + " instead");
}

// Consumes the text it returns. coerced() rewinds when the text has to stay.
std::optional<std::string_view> JsonReader::peekText() {
  skipBlanks();
  if (atEnd()) return std::nullopt;
  if (input_[pos_] == '"') return readQuotedText();
  if (configuration_.isLenient && isLiteralChar(input_[pos_])) return readLiteral();
  return std::nullopt;
}

// ---- records --------------------------------------------------------------------------------

void JsonReader::beginObject(const SerialDescriptor& descriptor) {
  if (peekChar() != '{' || atEnd()) fail("Expected start of the object '{', but had " + describeNext() + " instead");
  ++pos_;
  pushFrame(descriptor);
}

// When full, the frames are copied into a vector twice the size before spilledFrames_ is replaced,
// so the old storage is still alive during the copy. The ninth nested record, for example, grows
// the capacity from 8 to 16.
void JsonReader::pushFrame(const SerialDescriptor& descriptor) {
  if (depth_ == capacity_) {
    std::vector<Frame> more(capacity_ * 2);
    std::copy(frames_, frames_ + depth_, more.begin());
    spilledFrames_ = std::move(more);
    frames_ = spilledFrames_.data();
    capacity_ = spilledFrames_.size();
  }
  // No element yet and no comma due.
  frames_[depth_++] = Frame{&descriptor, -1, {}, true};
}

// Returns only for a declared key whose value the caller must read, or kDone. Ignored unknown keys
// and coerced values loop on to the next member. '}' is left for endObject() to consume.
int JsonReader::nextElement() {
  Frame& frame = frames_[depth_ - 1];
  while (true) {
    const char c = peekChar();
    if (atEnd()) fail("Expected end of the object '}', but had 'EOF' instead");
    if (c == '}') return kDone;
    if (!frame.first) {
      if (c != ',') fail("Expected comma ',' or end of the object '}', but had " + describeNext() + " instead");
      ++pos_;
      // A '}' right after a comma is a trailing comma.
      if (peekChar() == '}' && !atEnd()) fail("Trailing comma before the end of JSON object");
    }
    frame.first = false;
    const std::string_view key = readKey();
    if (peekChar() != ':' || atEnd()) fail("Expected colon ':', but had " + describeNext() + " instead");
    ++pos_;
    const int index = frame.descriptor->indexOf(key);
    if (index >= 0) {
      frame.index = index;
      frame.unknownKey = {};
      const ElementDescriptor& element = frame.descriptor->element(static_cast<std::size_t>(index));
      // coerced() has already consumed the value, so this key counts as never seen.
      if (element.isOptional && configuration_.coerceInputValues && coerced(element)) continue;
      return index;
    }
    frame.index = -1;
    frame.unknownKey = key;
    // A rebuilt key lives in scratch_, which the skipped value could overwrite, so it is copied to
    // keep the path right.
    if (key.data() == scratch_.data()) {
      // The next text read reuses scratch_; the path must still show this key until then.
      unknownKeyText_.assign(key);
      frame.unknownKey = unknownKeyText_;
    }
    // The failure comes before skipping, so the offset and the path point at the unknown key.
    if (!configuration_.ignoreUnknownKeys) fail("Encountered an unknown key '" + excerpt(frame.unknownKey) + "'");
    skipValue();
  }
}

// Pops the frame. Any member still unread before '}' makes this fail.
void JsonReader::endObject() {
  if (peekChar() != '}' || atEnd()) fail("Expected end of the object '}', but had " + describeNext() + " instead");
  ++pos_;
  --depth_;
}

// An optional field's value that its type cannot take reads as if the key were missing.
bool JsonReader::coerced(const ElementDescriptor& element) {
  // An element without a descriptor is never coerced.
  const SerialDescriptor* type = element.descriptor;
  if (type == nullptr) return false;
  if (!type->isNullable() && tryReadNull()) return true;
  if (type->kind() == SerialKind::ENUM) {
    const std::size_t start = pos_;
    const std::optional<std::string_view> text = peekText();
    // A known name is put back by rewinding, so the serializer reads it normally.
    if (text && type->indexOf(*text) < 0) return true;  // the text is consumed with it
    pos_ = start;
  }
  return false;
}

// ---- values ---------------------------------------------------------------------------------

std::string JsonReader::readString() {
  // std::move leaves scratch_ unspecified. Its next use starts with clear() or an assignment, so
  // that leftover never shows.
  const std::string_view text = readStringText();
  // A rebuilt text is handed over rather than copied.
  if (text.data() == scratch_.data()) return std::move(scratch_);
  return std::string(text);
}

std::string_view JsonReader::readStringText() {
  const char c = peekChar();
  if (atEnd()) fail("Expected string literal, but had 'EOF' instead");
  if (c == '"') return readQuotedText();
  if (isLiteralChar(c)) {
    const std::size_t start = pos_;
    const std::string_view literal = readLiteral();
    // A bare null is refused whatever isLenient says. The rewind makes the offset point at the
    // literal.
    if (literal == "null") {
      pos_ = start;
      fail("Unexpected 'null' value instead of string literal");
    }
    if (configuration_.isLenient) return literal;
    pos_ = start;
    fail("Expected quotation mark '\"', but had " + describeNext() + " instead");
  }
  fail("Expected string literal, but had " + describeNext() + " instead");
}

bool JsonReader::readBoolean() {
  const char c = peekChar();
  const std::size_t start = pos_;
  // Quoted booleans are accepted regardless of isLenient.
  const std::string_view token = !atEnd() && c == '"' ? readQuotedText() : readLiteral();
  if (token == "true") return true;
  if (token == "false") return false;
  pos_ = start;
  // An empty unquoted token means punctuation or the end came next, so the message names that
  // character instead.
  if (token.empty() && c != '"') fail("Expected valid boolean literal, but had " + describeNext() + " instead");
  fail("Expected valid boolean literal, but had '" + excerpt(token) + "'");
}

std::int32_t JsonReader::readInt() {
  const char c = peekChar();
  const std::size_t start = pos_;
  const bool quoted = !atEnd() && c == '"';
  if (quoted) ++pos_;
  const bool negative = pos_ < input_.size() && input_[pos_] == '-';
  if (negative) ++pos_;
  const std::size_t digitsStart = pos_;
  // The limit is 2^63 for a negative number and 2^63 - 1 otherwise, so every int64 fits before the
  // int32 check.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t magnitude = 0;
  bool overflow = false;
  while (pos_ < input_.size() && isDigit(input_[pos_])) {
    const auto digit = static_cast<std::uint64_t>(input_[pos_] - '0');
    // This tests magnitude * 10 + digit > limit without overflowing. Once it is over, the digits
    // are still consumed so the message can quote all of them.
    if (magnitude > (limit - digit) / 10) overflow = true;
    if (!overflow) magnitude = magnitude * 10 + digit;
    ++pos_;
  }
  if (pos_ == digitsStart) {
    if (pos_ >= input_.size()) fail("Expected numeric literal, but had 'EOF' instead");
    fail("Unexpected symbol '" + excerpt(input_.substr(pos_, 1)) + "' in numeric literal");
  }
  // Digits must end at the closing quote, or at a non-literal character when bare: "1.5" fails on
  // '.' and "12a" on 'a'.
  if (pos_ < input_.size() && (quoted ? input_[pos_] != '"' : isLiteralChar(input_[pos_]))) {
    fail("Unexpected symbol '" + excerpt(input_.substr(pos_, 1)) + "' in numeric literal");
  }
  if (quoted) {
    if (pos_ >= input_.size()) fail("Expected quotation mark '\"', but had 'EOF' instead");
    ++pos_;
  }
  if (overflow) {
    // Beyond 64 bits it is still a number that does not fit an int: the same error as below.
    const std::string digits(input_.substr(digitsStart, pos_ - digitsStart - (quoted ? 1 : 0)));
    pos_ = start;
    fail("Failed to parse int for input '" + std::string(negative ? "-" : "") + digits + "'");
  }
  // The unsigned negation followed by a conversion gives the negative value; a magnitude of 2^63
  // becomes the int64 minimum.
  const std::int64_t value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  // For example, "2147483648" fails here with "Failed to parse int for input '2147483648'", while
  // "-2147483648" passes.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    pos_ = start;
    fail("Failed to parse int for input '" + std::to_string(value) + "'");
  }
  return static_cast<std::int32_t>(value);
}

double JsonReader::readDouble() {
  const char c = peekChar();
  const std::size_t start = pos_;
  const std::string_view token = !atEnd() && c == '"' ? readQuotedText() : readLiteral();
  // Special values are recognised both quoted and bare.
  if (isSpecialFloat(token)) {
    if (!configuration_.allowSpecialFloatingPointValues) {
      pos_ = start;
      fail("Unexpected special floating-point value " + std::string(token) + ", which the configuration does not allow");
    }
    if (token == "NaN") return std::numeric_limits<double>::quiet_NaN();
    return token[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  // from_chars would also take "inf" and "nan"; a JSON number starts with a digit or a minus.
  const bool numberLike = !token.empty() && (isDigit(token[0]) || (token[0] == '-' && token.size() > 1 && isDigit(token[1])));
  double value = 0;
  const char* end = token.data() + token.size();
  const auto result = numberLike ? std::from_chars(token.data(), end, value, std::chars_format::general)
                                 : std::from_chars_result{token.data(), std::errc::invalid_argument};
  // This rejects trailing characters ("1.5x"), results out of range ("1e400") and anything not
  // number-like, such as "+1" or a lone "-".
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
    pos_ = start;
    if (token.empty()) fail("Expected numeric literal, but had " + describeNext() + " instead");
    fail("Failed to parse double for input '" + excerpt(token) + "'");
  }
  return value;
}

int JsonReader::readEnum(const SerialDescriptor& descriptor) {
  skipBlanks();
  const std::size_t start = pos_;
  // Goes through readStringText, so a bare name is accepted only when lenient, and a bare null is
  // refused.
  const std::string_view name = readStringText();
  const int index = descriptor.indexOf(name);
  if (index < 0) {
    pos_ = start;
    fail(descriptor.serialName() + " does not contain element with name '" + excerpt(name) + "'");
  }
  return index;
}

bool JsonReader::tryReadNull() {
  skipBlanks();
  if (input_.substr(pos_, 4) != "null") return false;
  // "nullx" is not null. A quoted "null" does not match either, because the first character is the
  // quote.
  if (pos_ + 4 < input_.size() && isLiteralChar(input_[pos_ + 4])) return false;
  pos_ += 4;
  return true;
}

// ---- skipping ------------------------------------------------------------------------------

void JsonReader::skipPrimitive() {
  const char c = peekChar();
  if (atEnd()) fail("Expected a value, but had 'EOF' instead");
  if (c == '"') {
    skipQuoted();
    return;
  }
  if (!isLiteralChar(c)) fail("Expected a value, but had " + describeNext() + " instead");
  const std::size_t start = pos_;
  const std::string_view literal = readLiteral();
  // When lenient, any bare literal is skipped unchecked.
  if (configuration_.isLenient) return;
  // Strict input only checks the first character of a number, so a literal such as "-x" is skipped
  // too. A bare word like abc fails.
  const bool plain = literal == "true" || literal == "false" || literal == "null" || isDigit(literal[0]) ||
                     literal[0] == '-' ||
                     (configuration_.allowSpecialFloatingPointValues && isSpecialFloat(literal));
  if (!plain) {
    pos_ = start;
    fail("Expected quotation mark '\"', but had " + describeNext() + " instead");
  }
}

// Tracing {"a":[1,2]}: '{' pushes '}' and reads the key, '[' pushes ']', then 1 is skipped. The
// comma goes on to 2, and ']' and then '}' are popped, after which the stack is empty and the call
// returns. An empty {} or [] is consumed at once and counts as one complete value.
void JsonReader::skipValue() {
  std::vector<char> closers;  // what each open container still needs
  auto readMember = [this] {
    skipKey();
    if (peekChar() != ':' || atEnd()) fail("Expected colon ':', but had " + describeNext() + " instead");
    ++pos_;
  };
  while (true) {
    const char c = peekChar();
    if (atEnd()) fail("Expected a value, but had 'EOF' instead");
    if (c == '{' || c == '[') {
      ++pos_;
      const char closer = c == '{' ? '}' : ']';
      if (peekChar() == closer && !atEnd()) {
        ++pos_;
      } else {
        closers.push_back(closer);
        if (closer == '}') readMember();
        continue;
      }
    } else {
      skipPrimitive();
    }
    // A value is complete: close every container that ends here, or go on after a comma.
    while (!closers.empty()) {
      const char next = peekChar();
      if (atEnd()) fail(std::string("Expected comma ',' or '") + closers.back() + "', but had 'EOF' instead");
      if (next == closers.back()) {
        ++pos_;
        closers.pop_back();
        continue;
      }
      if (next != ',') {
        fail(std::string("Expected comma ',' or '") + closers.back() + "', but had " + describeNext() + " instead");
      }
      ++pos_;
      if (peekChar() == closers.back() && !atEnd()) {
        fail(closers.back() == '}' ? "Trailing comma before the end of JSON object"
                                   : "Trailing comma before the end of JSON array");
      }
      // After a comma inside an object the next member needs its key and colon. Inside an array,
      // the next loop pass reads the value.
      if (closers.back() == '}') readMember();
      break;
    }
    if (closers.empty()) return;
  }
}

// ---- end and errors ------------------------------------------------------------------------

void JsonReader::expectEnd() {
  skipBlanks();
  if (!atEnd()) fail("Expected EOF after parsing, but had " + describeNext() + " instead");
}

// A frame with no key read yet adds nothing. A frame keeps the last key it read even after its
// value is done, so fields user then name give "$.user.name".
std::string JsonReader::path() const {
  std::string out = "$";
  for (std::size_t i = 0; i < depth_; ++i) {
    const Frame& frame = frames_[i];
    if (frame.index >= 0) {
      out += '.';
      out += frame.descriptor->element(static_cast<std::size_t>(frame.index)).name;
    } else if (!frame.unknownKey.empty()) {
      out += '.';
      out += excerpt(frame.unknownKey);
    }
  }
  return out;
}

// The offset is pos_ at the throw, which is why readers rewind to a token's start before calling
// this.
void JsonReader::fail(const std::string& what) const { throw JsonDecodingException(pos_, what, path()); }

// Called while the record's frame is still on the stack, so the path ends at the record whose keys
// are missing.
void JsonReader::failMissingFields(std::vector<std::string> keys, const SerialDescriptor& descriptor) const {
  throw MissingFieldException(std::move(keys), descriptor.serialName(), path());
}

}  // namespace corvanta::json

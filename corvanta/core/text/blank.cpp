#include "corvanta/core/text/blank.h"

#include <cstddef>

namespace corvanta::text {
namespace {

constexpr char32_t kNotBlank = 0xFFFD;

// Decodes the character that starts at `pos`; `size` receives its byte count. Anything that is
// not a well-formed sequence counts as one non-blank byte.
char32_t decodeAt(std::string_view s, std::size_t pos, std::size_t& size) noexcept {
  const auto b = static_cast<unsigned char>(s[pos]);
  size = 1;
  if (b < 0x80) return b;
  std::size_t extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b & 0xE0) == 0xC0) {
    extra = 1;
    cp = b & 0x1F;
    min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    cp = b & 0x0F;
    min = 0x800;
  } else {
    return kNotBlank;  // four-byte characters are never blank
  }
  if (pos + extra >= s.size()) return kNotBlank;
  for (std::size_t i = 1; i <= extra; ++i) {
    const auto c = static_cast<unsigned char>(s[pos + i]);
    if ((c & 0xC0) != 0x80) return kNotBlank;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min) return kNotBlank;  // an overlong form decodes to U+FFFD, not to a blank
  size = extra + 1;
  return cp;
}

// Byte count of the blank that ends just before `end`, or 0 when the character there is not one.
std::size_t blankEndingAt(std::string_view s, std::size_t end) noexcept {
  // A blank is at most three bytes long; find where the character before `end` starts.
  for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
    const auto lead = static_cast<unsigned char>(s[end - len]);
    if ((lead & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    std::size_t size = 0;
    const char32_t c = decodeAt(s, end - len, size);
    return size == len && isBlank(c) ? len : 0;
  }
  return 0;
}

}  // namespace

bool isBlank(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trimBlanks(std::string_view utf8) noexcept {
  std::size_t begin = 0;
  while (begin < utf8.size()) {
    std::size_t size = 0;
    if (!isBlank(decodeAt(utf8, begin, size))) break;
    begin += size;
  }
  std::size_t end = utf8.size();
  while (end > begin) {
    const std::size_t size = blankEndingAt(utf8, end);
    if (size == 0) break;
    end -= size;
  }
  return utf8.substr(begin, end - begin);
}

}  // namespace corvanta::text

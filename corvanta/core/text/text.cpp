/*
 * Decodes UTF-8 with U+FFFD substitution, encodes code points back to UTF-8, and converts to and
 * from UTF-16. decodeUtf8 is the one validator for whole texts, and forEachUnit splits its code
 * points into UTF-16 units. toUtf16, utf16Length and hash all read from forEachUnit, so they agree
 * on how malformed bytes count. wellFormedLength repeats the decoder's checks for one leading
 * character, and appendUtf8 is the encoder that wellFormed and toUtf8 share.
 */
#include "corvanta/core/text/text.h"

#include <algorithm>

namespace corvanta::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Calls sink(code point) for each character; malformed sequences yield U+FFFD per byte.
template <class Sink>
void decodeUtf8(std::string_view in, Sink&& sink) {
  // Read as unsigned bytes so that lead bytes from 0x80 upward compare as values rather than as
  // negative chars.
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const auto* end = p + in.size();
  while (p < end) {
    const unsigned char b = *p;
    if (b < 0x80) {
      sink(char32_t{b});
      ++p;
      continue;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The lead byte sets the number of continuation bytes, the payload bits, and the smallest code
    // point that length may carry. For example, 0xC3 0xA9 gives extra 1 and cp 0x03, then (0x03 <<
    // 6) | 0x29 = 0xE9. A lone continuation byte or a lead from 0xF8 up falls to the last branch.
    if ((b & 0xE0) == 0xC0) { extra = 1; cp = b & 0x1F; min = 0x80; }
    else if ((b & 0xF0) == 0xE0) { extra = 2; cp = b & 0x0F; min = 0x800; }
    else if ((b & 0xF8) == 0xF0) { extra = 3; cp = b & 0x07; min = 0x10000; }
    else { sink(kReplacement); ++p; continue; }
    // Fewer than extra bytes follow the lead, as with a lone 0xE2 at the end; only the lead byte
    // is consumed.
    if (end - p <= extra) { sink(kReplacement); ++p; continue; }
    bool ok = true;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Rejects overlong forms, surrogates and values past U+10FFFF. Only one byte is skipped, so
    // 0xC0 0x80 (cp 0 < min 0x80) yields two U+FFFD: one here, one for the stray 0x80.
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      sink(kReplacement);
      ++p;
      continue;
    }
    sink(cp);
    p += extra + 1;
  }
}

template <class Sink>
void forEachUnit(std::string_view utf8, Sink&& sink) {
  decodeUtf8(utf8, [&](char32_t cp) {
    // Splits into a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving 0xD800 + 0x3D = 0xD83D
    // and 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      sink(static_cast<char16_t>(0xD800 + (cp >> 10)));
      sink(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      sink(static_cast<char16_t>(cp));
    }
  });
}

}  // namespace

void appendUtf8(std::string& out, char32_t cp) {
  if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // Two bytes for U+0080 to U+07FF: 0xE9 becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t wellFormedLength(std::string_view utf8) noexcept {
  if (utf8.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const unsigned char b = *p;
  std::size_t extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // Any lead below 0x80 matches none of the masks, so ASCII returns 0 like a malformed lead.
  if ((b & 0xE0) == 0xC0) { extra = 1; cp = b & 0x1F; min = 0x80; }
  else if ((b & 0xF0) == 0xE0) { extra = 2; cp = b & 0x0F; min = 0x800; }
  else if ((b & 0xF8) == 0xF0) { extra = 3; cp = b & 0x07; min = 0x10000; }
  else return 0;
  // Too short for the sequence; "\xE2\x82" has size 2 with extra 2 and returns 0.
  if (utf8.size() <= extra) return 0;
  for (std::size_t i = 1; i <= extra; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return extra + 1;
}

std::string wellFormed(std::string_view utf8) {
  // ASCII, the common case, is well formed as it stands.
  if (std::all_of(utf8.begin(), utf8.end(), [](unsigned char c) { return c < 0x80; })) return std::string(utf8);
  std::string out;
  // Input size is only a hint; each malformed byte becomes the three bytes of U+FFFD.
  out.reserve(utf8.size());
  decodeUtf8(utf8, [&](char32_t cp) { appendUtf8(out, cp); });
  return out;
}

std::u16string toUtf16(std::string_view utf8) {
  std::u16string out;
  // Never too small: each code point gives at most as many UTF-16 units as it has bytes, and each
  // malformed byte gives one unit.
  out.reserve(utf8.size());
  forEachUnit(utf8, [&](char16_t u) { out += u; });
  return out;
}

std::string toUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t u = utf16[i];
    // Only a high surrogate followed by a low one forms a pair; any other surrogate is replaced.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      u = 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = kReplacement;  // a lone surrogate has no UTF-8 form
    }
    appendUtf8(out, u);
  }
  return out;
}

std::size_t utf16Length(std::string_view utf8) {
  std::size_t n = 0;
  forEachUnit(utf8, [&](char16_t) { ++n; });
  return n;
}

std::int32_t hash(std::string_view utf8) {
  std::uint32_t h = 0;
  // Unsigned arithmetic makes the wrap defined; "ab" gives 31 * 97 + 98 = 3105.
  forEachUnit(utf8, [&](char16_t u) { h = 31u * h + u; });
  return static_cast<std::int32_t>(h);
}

}  // namespace corvanta::text

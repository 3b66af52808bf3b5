#pragma once
// Texts are UTF-8 in the library; their length, hash and comparison rules are those of UTF-16
// code units, which is what the host platform and the stored formats count in.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvanta::text {

// Decodes UTF-8; every malformed byte becomes U+FFFD, the way the host platform decodes.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

// Appends one code point as UTF-8; a surrogate code point, which has no UTF-8 form, becomes U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);

// The text with every malformed sequence replaced by U+FFFD, as the host platform would read it.
std::string wellFormed(std::string_view utf8);

// Byte count of the well-formed non-ASCII character that `utf8` starts with; 0 when that
// character is malformed (or `utf8` starts with ASCII or is empty).
std::size_t wellFormedLength(std::string_view utf8) noexcept;

// Number of UTF-16 code units of the text (a character outside the BMP counts twice).
std::size_t utf16Length(std::string_view utf8);

// h = 31 * h + c over the UTF-16 code units, from 0, wrapping in 32 bits.
std::int32_t hash(std::string_view utf8);

// Equality of the UTF-16 code units: differing bytes can still be equal texts when malformed
// sequences decode to the same replacement characters.
inline bool equals(std::string_view a, std::string_view b) {
  return a == b || toUtf16(a) == toUtf16(b);
}

// A byte lookup table that holds the ASCII letters and digits and the characters of `extra`.
constexpr std::array<bool, 256> alphanumericTableWith(std::string_view extra) {
  std::array<bool, 256> table{};
  for (int c = 'a'; c <= 'z'; ++c) table[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  for (char c : extra) table[static_cast<unsigned char>(c)] = true;
  return table;
}

}  // namespace corvanta::text

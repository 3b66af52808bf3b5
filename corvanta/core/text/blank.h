#pragma once
// The blank set that form inputs are trimmed of before a pattern match: the host platform's
// whitespace, which leaves U+0085 and U+FEFF out.
#include <string_view>

namespace corvanta::text {

// U+0009..U+000D, U+001C..U+0020, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000.
bool isBlank(char32_t c) noexcept;

// The text without the blanks at both ends; a view into the same storage. Malformed UTF-8 is
// never blank, so it stays.
std::string_view trimBlanks(std::string_view utf8) noexcept;

}  // namespace corvanta::text

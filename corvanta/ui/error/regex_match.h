#pragma once
// Whole-text matching in the library's regular-expression dialect, on PCRE2 in UTF mode:
// - the expression must match the whole text (anchored at both ends); no options, so matching is
//   case-sensitive and "^" / "$" refer to the whole text;
// - "." matches any character but U+000A, U+000D, U+0085, U+2028 and U+2029, and a character
//   outside the BMP is one character;
// - a backslash before a character that is not a letter or digit is that character itself;
// - "(?=" opens a look-ahead.
// Malformed UTF-8 (in the expression or the text) reads as U+FFFD per bad byte, the way texts are
// decoded everywhere else in the library.
// PCRE2's "any" newline setting gives "." the dialect's meaning except that it also refuses U+000B
// and U+000C; a text holding either is matched with every "." spelled out (toEngineSyntax).
#include <string>
#include <string_view>

namespace corvanta::ui {

// Compiles `pattern` (no cache: every call builds it again) and answers whether it matches the
// whole of `text`. Throws IllegalArgumentException with the engine's message when `pattern` is
// not a valid expression, and IllegalStateException when the engine gives up on the match (its
// backtracking limits), so that a runaway expression fails instead of hanging.
bool matchesWholeText(std::string_view pattern, std::string_view text);

// `pattern` with every "." outside brackets, quotes and comments spelled as the explicit class
// of the dialect, since PCRE2 has no newline setting that excludes exactly those five characters.
std::string toEngineSyntax(std::string_view pattern);

}  // namespace corvanta::ui

#include "corvanta/ui/error/regex_match.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <memory>

#include "corvanta/core/error/throwable.h"
#include "corvanta/core/text/text.h"

namespace corvanta::ui {
namespace {

// What "." stands for in the dialect.
constexpr std::string_view kDot = R"([^\n\r\x{85}\x{2028}\x{2029}])";

constexpr std::uint32_t kCompileOptions =
    PCRE2_UTF | PCRE2_ANCHORED | PCRE2_ENDANCHORED | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C;
// Under the "any" newline setting "." refuses exactly the dialect's five line terminators plus
// U+000B and U+000C. So a text without those two is matched by the expression as written (the
// common case, and the cheaper expression to build); a text with them gets the spelled-out dot.
constexpr std::uint32_t kNewlineAny = PCRE2_NEWLINE_ANY;
constexpr std::uint32_t kNewlineSpelledOut = PCRE2_NEWLINE_ANYCRLF;

struct CodeDeleter {
  void operator()(pcre2_code* code) const noexcept { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

bool isUtfError(int code) noexcept { return code <= PCRE2_ERROR_UTF8_ERR1 && code >= PCRE2_ERROR_UTF8_ERR21; }

std::string engineMessage(int code) {
  PCRE2_UCHAR buffer[256];
  const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (n < 0) return "regular expression error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

// Malformed bytes become U+FFFD, as the library decodes texts everywhere else.

struct CompileContextDeleter {
  void operator()(pcre2_compile_context* context) const noexcept { pcre2_compile_context_free(context); }
};

// The newline setting is all a compile context holds here; it is made once per thread and is no
// compiled expression.
pcre2_compile_context* contextFor(std::uint32_t newline) {
  thread_local const std::unique_ptr<pcre2_compile_context, CompileContextDeleter> any = [] {
    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> c(pcre2_compile_context_create(nullptr));
    if (c) pcre2_set_newline(c.get(), kNewlineAny);
    return c;
  }();
  thread_local const std::unique_ptr<pcre2_compile_context, CompileContextDeleter> spelledOut = [] {
    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> c(pcre2_compile_context_create(nullptr));
    if (c) pcre2_set_newline(c.get(), kNewlineSpelledOut);
    return c;
  }();
  pcre2_compile_context* context = newline == kNewlineAny ? any.get() : spelledOut.get();
  if (!context) throw IllegalStateException(std::optional<std::string>("out of memory for an expression"));
  return context;
}

Code compile(std::string_view pattern, std::uint32_t newline, int& error, PCRE2_SIZE& offset) {
  return Code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), kCompileOptions,
                            &error, &offset, contextFor(newline)));
}

[[noreturn]] void throwSyntaxError(std::string_view pattern, int error, PCRE2_SIZE offset) {
  std::string message = engineMessage(error);
  message += " near index ";
  message += std::to_string(offset);
  message += " in pattern ";
  message += pattern;
  throw IllegalArgumentException(std::optional<std::string>(std::move(message)));
}

[[noreturn]] void throwSyntaxError(std::string_view pattern, int translatedError) {
  // Report the position in the host's own expression: the translation keeps every construct
  // valid or invalid as it was, so the original gives the same failure at its own offset.
  int error = translatedError;
  PCRE2_SIZE offset = 0;
  if (Code again = compile(pattern, kNewlineSpelledOut, error, offset); again) {
    error = translatedError;
    offset = 0;
  }
  throwSyntaxError(pattern, error, offset);
}

// Bytes of the UTF-8 character that starts with `lead` (1 for a stray byte).
std::size_t charSize(unsigned char lead) noexcept {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string toEngineSyntax(std::string_view p) {
  std::string out;
  out.reserve(p.size() + 16);
  const std::size_t n = p.size();
  bool inClass = false;
  std::size_t i = 0;
  auto copy = [&](std::size_t count) {
    count = std::min(count, n - i);
    out.append(p.substr(i, count));
    i += count;
  };
  while (i < n) {
    const char c = p[i];
    if (c == '\\') {
      if (i + 1 < n && p[i + 1] == 'Q') {  // \Q...\E is quoted as it stands
        const std::size_t end = p.find("\\E", i + 2);
        copy(end == std::string_view::npos ? n - i : end + 2 - i);
      } else if (i + 1 < n && p[i + 1] == 'c') {  // \cX: X is taken as it is
        copy(3);
      } else {
        copy(1 + (i + 1 < n ? charSize(static_cast<unsigned char>(p[i + 1])) : 0));
      }
      continue;
    }
    if (inClass) {
      if (c == '[' && i + 1 < n && (p[i + 1] == ':' || p[i + 1] == '.' || p[i + 1] == '=')) {
        // A POSIX class such as [:alpha:] stays whole; an unterminated one is a plain "[".
        const char delimiter = p[i + 1];
        std::size_t j = i + 2;
        while (j + 1 < n && p[j] != ']' && p[j] != '\\' && !(p[j] == delimiter && p[j + 1] == ']')) ++j;
        if (j + 1 < n && p[j] == delimiter && p[j + 1] == ']') {
          copy(j + 2 - i);
          continue;
        }
      } else if (c == ']') {
        inClass = false;
      }
      copy(1);
      continue;
    }
    if (c == '[') {
      inClass = true;
      copy(1);
      if (i < n && p[i] == '^') copy(1);
      if (i < n && p[i] == ']') copy(1);  // a "]" in first place is a plain character
      continue;
    }
    if (c == '(' && p.substr(i, 3) == "(?#") {  // a comment runs to the first ")"
      const std::size_t end = p.find(')', i);
      copy(end == std::string_view::npos ? n - i : end + 1 - i);
      continue;
    }
    if (c == '.') {
      out += kDot;
      ++i;
      continue;
    }
    copy(1);
  }
  return out;
}

bool matchesWholeText(std::string_view pattern, std::string_view text) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  const bool spellOutDot = text.find_first_of("\x0B\x0C") != std::string_view::npos;
  Code code = spellOutDot ? compile(toEngineSyntax(pattern), kNewlineSpelledOut, error, offset)
                          : compile(pattern, kNewlineAny, error, offset);
  if (!code && isUtfError(error)) {
    const std::string repaired = text::wellFormed(pattern);
    return matchesWholeText(repaired, text);
  }
  if (!code && spellOutDot) throwSyntaxError(pattern, error);
  if (!code) throwSyntaxError(pattern, error, offset);

  // Only whether it matches is asked, so one pair of offsets is enough. The match data is
  // scratch memory (its backtracking frames grow on first use), kept per thread so that each
  // check does not allocate it again; it holds nothing of the expression.
  thread_local const MatchData data(pcre2_match_data_create(1, nullptr));
  if (!data) throw IllegalStateException(std::optional<std::string>("out of memory for a match"));
  int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data.get(),
                       nullptr);
  if (isUtfError(rc)) {
    const std::string repaired = text::wellFormed(text);
    rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(repaired.data()), repaired.size(), 0, 0,
                     data.get(), nullptr);
  }
  if (rc >= 0) return true;
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  throw IllegalStateException(
      std::optional<std::string>("regular expression match failed: " + engineMessage(rc)));
}

}  // namespace corvanta::ui

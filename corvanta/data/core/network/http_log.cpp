#include "corvanta/data/core/network/http_log.h"

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>

#include "corvanta/core/error/throwable.h"
#include "corvanta/core/text/text.h"

namespace corvanta::http_log {

namespace {

constexpr std::string_view kPrefix = "HttpClient: ";
constexpr std::size_t kKeptCapacity = 64 * 1024;

bool sameName(std::string_view a, std::string_view b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool isContentHeader(const HttpHeader& header) {
  return sameName(header.name, "content-type") || sameName(header.name, "content-length");
}

// ---- masking of credential values in a body --------------------------------------------------

// The keys whose values are masked, the signed upload form's credentials: in any letter case, as
// keys of JSON (quoted, single-quoted or bare, as the lenient reading accepts) and of a form body
// ("policy=...&signature=...").
constexpr std::string_view kCredentialKeys[] = {"policy", "signature"};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A character of an unquoted token, which the lenient JSON reading accepts as a key or value.
constexpr std::array<bool, 256> kBareChars = text::alphanumericTableWith("_-.+$");

bool isBareChar(char c) { return kBareChars[static_cast<unsigned char>(c)]; }

// The length of the credential key spelled at `at` in any letter case; 0 when none starts there.
std::size_t credentialKeyAt(std::string_view text, std::size_t at) {
  for (const std::string_view key : kCredentialKeys) {
    if (text.size() - at >= key.size() && sameName(text.substr(at, key.size()), key)) return key.size();
  }
  return 0;
}

// The first place at or after `from` where a credential key is spelled, in any letter case, and
// its length; npos when there is none. Most bodies hold no key: they are passed over 16 bytes at a
// time, looking for the keys' first two letters ("po", "si", folded), and only there compared.
std::size_t findCredentialKey(std::string_view text, std::size_t from, std::size_t& length) {
  const char* data = text.data();
  const std::size_t size = text.size();
  std::size_t at = from;
#if defined(__SSE2__)
  // OR 0x20 folds an upper-case letter to its lower case and no other byte onto a letter.
  const __m128i fold = _mm_set1_epi8(0x20);
  const auto is = [&](__m128i folded, char c) { return _mm_cmpeq_epi8(folded, _mm_set1_epi8(c)); };
  for (; at + 17 <= size; at += 16) {
    const __m128i first = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)), fold);
    const __m128i second = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 1)), fold);
    unsigned starts = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_and_si128(is(first, 'p'), is(second, 'o')), _mm_and_si128(is(first, 's'), is(second, 'i')))));
    while (starts != 0) {
      const std::size_t start = at + static_cast<std::size_t>(std::countr_zero(starts));
      if ((length = credentialKeyAt(text, start)) != 0) return start;
      starts &= starts - 1;
    }
  }
#endif
  for (; at < size; ++at) {
    const char folded = static_cast<char>(data[at] | 0x20);
    if ((folded == 'p' || folded == 's') && (length = credentialKeyAt(text, at)) != 0) return at;
  }
  return std::string_view::npos;
}

// The end of the quoted string starting at `at` (one past its closing quote, or the text's end).
// Jumps from quote to quote: a quote after an odd run of backslashes is escaped.
std::size_t endOfString(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  while (i < text.size()) {
    const void* found = std::memchr(text.data() + i, '"', text.size() - i);
    if (!found) break;
    const std::size_t quote = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    std::size_t backslashes = 0;
    while (quote - backslashes > at + 1 && text[quote - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return quote + 1;
    i = quote + 1;
  }
  return text.size();
}

// A key's text with its escapes read; escapes that stand for no ASCII character become a
// character that no key compares equal to.
std::string unescaped(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 >= raw.size()) {
      out += raw[i];
      continue;
    }
    const char kind = raw[++i];
    unsigned code = 0;
    if (kind == 'u' && i + 4 < raw.size() && std::from_chars(raw.data() + i + 1, raw.data() + i + 5, code, 16).ptr ==
                                                 raw.data() + i + 5) {
      out += code < 0x80 ? static_cast<char>(code) : '\x01';
      i += 4;
    } else {
      out += kind == '"' || kind == '\\' || kind == '/' ? kind : '\x01';
    }
  }
  return out;
}

bool isCredentialKey(std::string_view raw) {
  std::string decoded;
  if (raw.find('\\') != std::string_view::npos) {
    decoded = unescaped(raw);
    raw = decoded;
  }
  return credentialKeyAt(raw, 0) == raw.size() && !raw.empty();
}

// The end of the value starting at `at`: a string (double- or single-quoted), an object or array
// with all it holds, or an unquoted token up to the next separator (its trailing blanks kept out).
std::size_t endOfValue(std::string_view text, std::size_t at) {
  if (at >= text.size()) return at;
  if (text[at] == '"') return endOfString(text, at);
  if (text[at] == '\'') {
    const std::size_t close = text.find('\'', at + 1);
    return close == std::string_view::npos ? text.size() : close + 1;
  }
  if (text[at] == '{' || text[at] == '[') {
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        i = endOfString(text, i) - 1;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if ((c == '}' || c == ']') && --depth == 0) {
        return i + 1;
      }
    }
    return text.size();
  }
  std::size_t end = text.find_first_of(",}]", at);
  if (end == std::string_view::npos) end = text.size();
  while (end > at && isSpace(text[end - 1])) --end;
  return end;
}

// The position just past a key's colon and the blanks after it (where its value starts), or npos
// when no colon follows `at`.
std::size_t valueAfterColon(std::string_view text, std::size_t at) {
  while (at < text.size() && isSpace(text[at])) ++at;
  if (at >= text.size() || text[at] != ':') return std::string_view::npos;
  ++at;
  while (at < text.size() && isSpace(text[at])) ++at;
  return at;
}

// Where a key's value starts, and whether it is a form's value (up to the next '&') or JSON's.
struct KeyValue {
  std::size_t value = std::string_view::npos;
  bool form = false;
};

// For a key spelled at [at, end) outside any double-quoted string, its token already known to be
// whole: single-quoted or bare before a colon (JSON), or bare before '=' (a form).
KeyValue valueOfUnquotedKey(std::string_view text, std::size_t at, std::size_t end) {
  if (at > 0 && text[at - 1] == '\'' && end < text.size() && text[end] == '\'') {
    return {valueAfterColon(text, end + 1)};
  }
  if (end < text.size() && text[end] == '=') return {end + 1, true};
  return {valueAfterColon(text, end)};
}

// Writes the mask for the value at `key.value` and answers where the value ends.
std::size_t appendMaskInstead(std::string& out, std::string_view text, const KeyValue& key) {
  if (key.form) {
    out += "***";
    const std::size_t end = text.find_first_of("&\r\n", key.value);
    return end == std::string_view::npos ? text.size() : end;
  }
  out += "\"***\"";
  return endOfValue(text, key.value);
}

// appendMasked for a text without any backslash, the common case: every quote then opens or
// closes a string, so whether an occurrence of a name stands in a string follows from the count
// of quotes before it, and only the occurrences are looked at, not every token.
void appendMaskedPlain(std::string& out, std::string_view text) {
  std::size_t copied = 0;
  std::size_t from = 0;     // the scan resumes here, outside any token
  std::size_t counted = 0;  // quotes are counted from `from` up to here
  bool inString = false;    // at `counted`
  std::size_t length = 0;
  for (std::size_t at = findCredentialKey(text, 0, length); at != std::string_view::npos;
       at = findCredentialKey(text, std::max(at + 1, from), length)) {
    const std::size_t end = at + length;
    unsigned char quotes = 0;  // their parity; no early exit: the loop runs over whole vectors
    for (std::size_t k = counted; k < at; ++k) quotes ^= static_cast<unsigned char>(text[k] == '"');
    inString ^= quotes != 0;
    counted = at;
    // A key is the whole content of a string, or a whole unquoted token outside strings.
    KeyValue key;
    if (inString) {
      if (text[at - 1] == '"' && end < text.size() && text[end] == '"') key.value = valueAfterColon(text, end + 1);
    } else if ((at == from || !isBareChar(text[at - 1])) && (end == text.size() || !isBareChar(text[end]))) {
      key = valueOfUnquotedKey(text, at, end);
    }
    if (key.value == std::string_view::npos) continue;
    out.append(text.substr(copied, key.value - copied));
    copied = from = counted = appendMaskInstead(out, text, key);
    inString = false;
  }
  out.append(text.substr(copied));
}

void appendMasked(std::string& out, std::string_view text) {
  // Most bodies hold neither key, nor an escape that could spell one.
  const bool escapes = text.find('\\') != std::string_view::npos;
  if (!escapes) {
    appendMaskedPlain(out, text);
    return;
  }
  std::size_t length = 0;
  if (findCredentialKey(text, 0, length) == std::string_view::npos && text.find("\\u") == std::string_view::npos) {
    out += text;
    return;
  }
  // Only the masked values are left out; everything between them is copied in whole spans.
  std::size_t copied = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    std::size_t tokenEnd;
    KeyValue key;
    if (c == '"') {
      tokenEnd = endOfString(text, i);
      const std::string_view content = text.substr(i + 1, tokenEnd > i + 1 ? tokenEnd - i - 2 : 0);
      // The colon first: it rules out most strings without reading their escapes.
      key.value = valueAfterColon(text, tokenEnd);
      if (key.value != std::string_view::npos && !isCredentialKey(content)) key.value = std::string_view::npos;
    } else if (isBareChar(c)) {
      tokenEnd = i;
      while (tokenEnd < text.size() && isBareChar(text[tokenEnd])) ++tokenEnd;
      if (isCredentialKey(text.substr(i, tokenEnd - i))) key = valueOfUnquotedKey(text, i, tokenEnd);
    } else {
      ++i;
      continue;
    }
    if (key.value != std::string_view::npos) {
      out.append(text.substr(copied, key.value - copied));
      i = copied = appendMaskInstead(out, text, key);
    } else {
      i = tokenEnd;
    }
  }
  out.append(text.substr(copied));
}

// ---- writing ------------------------------------------------------------------------------------

// The message being built, reused by this thread's next message so that logging allocates only
// when a message is larger than every earlier one.
std::string& buffer() {
  thread_local std::string text;
  text.assign(kPrefix);
  return text;
}

// One write of the whole message; the lock keeps a message that the system splits into several
// writes from interleaving with another thread's.
void write(std::string& message) {
  static std::mutex mutex;
  message += '\n';
  std::lock_guard lock(mutex);
  const char* data = message.data();
  std::size_t left = message.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere to log: the request goes on
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  // A rare huge body should not keep its buffer for the thread's life.
  if (message.capacity() > kKeptCapacity) std::string().swap(message);
}

const std::string* findHeader(const std::vector<HttpHeader>& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (sameName(header.name, name)) return &header.value;
  }
  return nullptr;
}

void appendHeader(std::string& out, const HttpHeader& header) {
  out += "-> ";
  out += header.name;
  out += ": ";
  // The token is a credential: the log shows that it was sent, never its value.
  if (sameName(header.name, "authorization")) {
    out += "***";
  } else {
    out += header.value;
  }
  out += '\n';
}

void appendBody(std::string& out, const std::vector<HttpHeader>& headers, std::string_view body) {
  const std::string* contentType = findHeader(headers, "Content-Type");
  out += "BODY Content-Type: ";
  out += contentType ? std::string_view(*contentType) : std::string_view("null");
  out += "\nBODY START\n";
  appendLoggedBody(out, body);
  out += "\nBODY END";
}

}  // namespace

void appendLoggedBody(std::string& out, std::string_view body) {
  unsigned char seen = 0;  // no early exit: the loop runs over whole vectors
  for (const char c : body) seen |= static_cast<unsigned char>(c);
  if (seen < 0x80) {
    appendMasked(out, body);
  } else {
    appendMasked(out, text::wellFormed(body));
  }
}

void request(std::string_view url, std::string_view method, const std::vector<HttpHeader>& headers,
             std::string_view body) {
  std::string& out = buffer();
  out += "REQUEST: ";
  out += url;
  out += "\nMETHOD: ";
  out += method;
  out += "\nCOMMON HEADERS\n";
  for (const auto& header : headers) {
    if (!isContentHeader(header)) appendHeader(out, header);
  }
  out += "CONTENT HEADERS\n";
  for (const auto& header : headers) {
    if (isContentHeader(header)) appendHeader(out, header);
  }
  appendBody(out, headers, body);
  write(out);
}

void answer(std::string_view url, std::string_view method, const TransportResponse& response) {
  std::string& out = buffer();
  char status[24];
  const auto printed = std::to_chars(status, status + sizeof status, response.status);
  out += "RESPONSE: ";
  out.append(status, printed.ptr);
  out += "\nMETHOD: ";
  out += method;
  out += "\nFROM: ";
  out += url;
  out += "\nCOMMON HEADERS\n";
  for (const auto& header : response.headers) appendHeader(out, header);
  appendBody(out, response.headers, response.body);
  write(out);
}

void failure(std::string_view phase, std::string_view url, const std::exception_ptr& error) {
  std::string& out = buffer();
  out += phase;
  out += url;
  out += " failed with exception: ";
  out += errorText(error);
  write(out);
}

}  // namespace corvanta::http_log

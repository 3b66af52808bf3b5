/*
 * The hashOf and textOf overload sets pick a 32-bit hash and a text form for each field type.
 * Records reach them through their own hashCode() or toString() via the two concepts, and
 * std::optional recurses into its value. Hasher and hashFields fold field hashes in order, and
 * RecordText joins fields into a record's text.
 */
#pragma once
// The value-record conventions shared by every record of the library: hash folding in 32-bit
// wrapping arithmetic, and the text form "Type(field=value, ...)".
#include <concepts>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "corvanta/core/error/throwable.h"
#include "corvanta/core/text/text.h"

namespace corvanta {

// The value of operations that answer nothing.
struct Unit {
  // Every Unit equals every other, so its hash is the constant 0.
  friend bool operator==(Unit, Unit) noexcept { return true; }
  std::string toString() const { return "Unit"; }
  std::int32_t hashCode() const noexcept { return 0; }
};

template <class T>
concept HasHashCode = requires(const T& v) {
  { v.hashCode() } -> std::convertible_to<std::int32_t>;
};
template <class T>
concept HasToString = requires(const T& v) {
  { v.toString() } -> std::convertible_to<std::string>;
};

// ---- hashes ------------------------------------------------------------------------------
inline std::int32_t hashOf(bool v) noexcept { return v ? 1231 : 1237; }
inline std::int32_t hashOf(std::int32_t v) noexcept { return v; }
// Folds the high half into the low: 1 << 32 gives 0x100000001, kept as 1, and -1 gives
// 0xFFFFFFFF00000000, kept as 0.
inline std::int32_t hashOf(std::int64_t v) noexcept {
  const auto u = static_cast<std::uint64_t>(v);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(u ^ (u >> 32)));
}
inline std::int32_t hashOf(std::string_view v) noexcept { return text::hash(v); }
inline std::int32_t hashOf(const std::string& v) noexcept { return text::hash(v); }
inline std::int32_t hashOf(const char* v) noexcept { return text::hash(v); }
inline std::int32_t hashOf(const std::exception_ptr& v) noexcept { return errorHash(v); }
// Picks up every type with a hashCode() member, AnyValue and ResultState among them.
template <HasHashCode T>
std::int32_t hashOf(const T& v) noexcept {
  return v.hashCode();
}
template <class T>
std::int32_t hashOf(const std::optional<T>& v) noexcept {
  // An absent value hashes to 0 and prints as null.
  return v ? hashOf(*v) : 0;
}

// h = 31 * h + hash(field), from 0, per field in declaration order.
class Hasher {
 public:
  template <class T>
  Hasher& add(const T& field) noexcept {
    // Unsigned arithmetic wraps instead of overflowing a signed int; fields 1 then 2 give 31 * (31
    // * 0 + 1) + 2 = 33.
    h_ = 31u * h_ + static_cast<std::uint32_t>(hashOf(field));
    return *this;
  }
  // The cast back to signed keeps the same 32 bits, so a wrapped sum comes out negative rather
  // than clamped.
  std::int32_t value() const noexcept { return static_cast<std::int32_t>(h_); }

 private:
  std::uint32_t h_ = 0;
};

// With no fields the fold runs zero times and the hash is 0.
template <class... Fields>
std::int32_t hashFields(const Fields&... fields) noexcept {
  Hasher h;
  (h.add(fields), ...);
  return h.value();
}

// ---- text forms --------------------------------------------------------------------------
inline std::string textOf(bool v) { return v ? "true" : "false"; }
inline std::string textOf(std::int32_t v) { return std::to_string(v); }
inline std::string textOf(std::int64_t v) { return std::to_string(v); }
inline std::string textOf(std::string_view v) { return std::string(v); }
inline std::string textOf(const std::string& v) { return v; }
inline std::string textOf(const char* v) { return v; }
inline std::string textOf(const std::exception_ptr& v) { return errorText(v); }
template <HasToString T>
std::string textOf(const T& v) {
  return v.toString();
}
template <class T>
std::string textOf(const std::optional<T>& v) {
  return v ? textOf(*v) : std::string("null");
}

// Builds "Type(a=1, b=x)".
class RecordText {
 public:
  explicit RecordText(std::string_view type) : text_(type) { text_ += '('; }
  template <class T>
  RecordText& field(std::string_view name, const T& value) {
    // A separator goes before every field but the first.
    if (!first_) text_ += ", ";
    first_ = false;
    text_ += name;
    text_ += '=';
    text_ += textOf(value);
    return *this;
  }
  // Callable only on an rvalue, because it moves the text out; a builder for type P given fields
  // a=1 and b="x" ends as P(a=1, b=x).
  std::string str() && {
    text_ += ')';
    return std::move(text_);
  }

 private:
  std::string text_;
  bool first_ = true;
};

}  // namespace corvanta

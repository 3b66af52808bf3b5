#pragma once
// The preferences store's content: an immutable map from key name to one typed value, and the
// mutable copy that an edit works on. Two keys are the same key when their names are equal.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace corvanta {

using PreferenceStringSet = std::set<std::string>;
using PreferenceBytes = std::vector<std::uint8_t>;

// One stored value; the alternatives in the order of the file's value kinds.
class PreferenceValue {
 public:
  using Variant = std::variant<bool, float, double, std::int32_t, std::int64_t, std::string, PreferenceStringSet,
                               PreferenceBytes>;

  template <class T>
    requires std::is_constructible_v<Variant, T&&>
  PreferenceValue(T&& value) : value_(std::forward<T>(value)) {}  // NOLINT: implicit by design
  PreferenceValue(const char* text) : value_(std::string(text)) {}  // NOLINT: implicit by design

  const Variant& variant() const noexcept { return value_; }
  template <class T>
  const T* getIf() const noexcept {
    return std::get_if<T>(&value_);
  }

  // Floating-point values compare by their bits, so a NaN equals itself and the content stays
  // equal to a copy of itself.
  friend bool operator==(const PreferenceValue& a, const PreferenceValue& b) noexcept;

 private:
  Variant value_;
};

template <class T>
struct PreferenceKey {
  std::string name;
};

inline PreferenceKey<bool> booleanKey(std::string name) { return {std::move(name)}; }
inline PreferenceKey<std::string> stringKey(std::string name) { return {std::move(name)}; }
inline PreferenceKey<std::int32_t> intKey(std::string name) { return {std::move(name)}; }
inline PreferenceKey<std::int64_t> longKey(std::string name) { return {std::move(name)}; }
inline PreferenceKey<float> floatKey(std::string name) { return {std::move(name)}; }
inline PreferenceKey<double> doubleKey(std::string name) { return {std::move(name)}; }
inline PreferenceKey<PreferenceStringSet> stringSetKey(std::string name) { return {std::move(name)}; }
inline PreferenceKey<PreferenceBytes> byteArrayKey(std::string name) { return {std::move(name)}; }

class Preferences {
 public:
  using Entry = std::pair<std::string, PreferenceValue>;

  Preferences() = default;
  explicit Preferences(std::vector<Entry> entries);

  // Entries in the map's order (the order they were first set or read).
  const std::vector<Entry>& entries() const noexcept { return entries_; }
  bool empty() const noexcept { return entries_.empty(); }
  std::size_t size() const noexcept { return entries_.size(); }

  const PreferenceValue* find(const std::string& name) const noexcept;
  bool contains(const std::string& name) const noexcept { return find(name) != nullptr; }

  // The value under the key's name; absent when there is none. A value of another kind is an
  // IllegalStateException: the file holds something this key cannot read.
  template <class T>
  std::optional<T> get(const PreferenceKey<T>& key) const {
    const PreferenceValue* value = find(key.name);
    if (value == nullptr) return std::nullopt;
    if (const T* typed = value->getIf<T>()) return *typed;
    throwKindMismatch(key.name);
  }

  // Map equality: the same names with equal values, in any order.
  friend bool operator==(const Preferences& a, const Preferences& b) noexcept;

 protected:
  [[noreturn]] static void throwKindMismatch(const std::string& name);
  std::vector<Entry> entries_;
};

class MutablePreferences : public Preferences {
 public:
  MutablePreferences() = default;
  explicit MutablePreferences(const Preferences& from) : Preferences(from) {}

  // Replaces the value in place, or adds the key at the end.
  template <class T>
  void set(const PreferenceKey<T>& key, T value) {
    setValue(key.name, PreferenceValue(std::move(value)));
  }
  void setValue(const std::string& name, PreferenceValue value);
  void remove(const std::string& name);
  void clear() noexcept { entries_.clear(); }

  Preferences toPreferences() const { return Preferences(entries_); }
};

}  // namespace corvanta

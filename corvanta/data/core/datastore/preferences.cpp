/*
 * Equality and lookup for preference values and contents, plus the set and remove edits of the
 * mutable form. A content is a list of name–value entries, searched in order.
 */
#include "corvanta/data/core/datastore/preferences.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "corvanta/core/error/throwable.h"

namespace corvanta {

bool operator==(const PreferenceValue& a, const PreferenceValue& b) noexcept {
  if (a.value_.index() != b.value_.index()) return false;
  // The indexes already match, so b holds a float too. Comparing bit patterns makes a NaN equal to
  // an identical NaN, while 0.0 and -0.0 differ.
  if (const float* x = a.getIf<float>()) return std::bit_cast<std::uint32_t>(*x) == std::bit_cast<std::uint32_t>(*b.getIf<float>());
  if (const double* x = a.getIf<double>()) {
    return std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(*b.getIf<double>());
  }
  return a.value_ == b.value_;
}

Preferences::Preferences(std::vector<Entry> entries) : entries_(std::move(entries)) {}

const PreferenceValue* Preferences::find(const std::string& name) const noexcept {
  for (const auto& [key, value] : entries_) {
    if (key == name) return &value;
  }
  return nullptr;
}

bool operator==(const Preferences& a, const Preferences& b) noexcept {
  // Equal sizes plus a match for every entry of a make entry order irrelevant: [x=1, y=2] equals
  // [y=2, x=1].
  if (a.entries_.size() != b.entries_.size()) return false;
  return std::all_of(a.entries_.begin(), a.entries_.end(), [&](const Preferences::Entry& entry) {
    const PreferenceValue* other = b.find(entry.first);
    return other != nullptr && *other == entry.second;
  });
}

void Preferences::throwKindMismatch(const std::string& name) {
  throw IllegalStateException(
      std::optional<std::string>("The preference \"" + name + "\" holds a value of another kind"));
}

// An existing name is overwritten in place and keeps its position; a new name is appended, so
// names stay unique.
void MutablePreferences::setValue(const std::string& name, PreferenceValue value) {
  for (auto& entry : entries_) {
    if (entry.first == name) {
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(name, std::move(value));
}

void MutablePreferences::remove(const std::string& name) {
  // Removes every entry with this name; an absent name changes nothing.
  std::erase_if(entries_, [&](const Entry& entry) { return entry.first == name; });
}

}  // namespace corvanta

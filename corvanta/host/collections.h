#pragma once
// Collections of handles: the fixed-size array, the immutable list, the set, the dictionary
// and an iterator. Each guards its content with its own lock, so concurrent host calls are safe;
// no element answers (hash, equality, text form) while a lock is held. A collection met again
// inside its own text form, hash or equality ends the recursion there, so one that contains
// itself prints, hashes and compares.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "corvanta/host/classes.h"

namespace corvanta::host {

// The elements of a set or the entries of a dictionary, found by a hash worked out before the
// lock is taken. Hashing or comparing an element may run host code and may reach this very
// collection (a set added to itself, two sets added to each other on two threads), so neither
// runs under the lock: the candidates are copied out and compared outside it, and a change
// commits only when nothing changed in between. What a change replaces or removes is answered,
// so that the caller releases it after the lock too.
template <class Mapped>
class HashedEntries {
 public:
  struct Entry {
    Any key;
    Mapped mapped;
  };

  std::optional<Entry> find(const Any& key) const {
    Candidates seen = candidates(key.hashCode());
    for (Entry& entry : seen.entries) {
      if (entry.key == key) return std::move(entry);
    }
    return std::nullopt;
  }

  // Adds the entry, or gives an equal key's entry `mapped` when `replace` is set; answers the
  // entry replaced.
  std::optional<Entry> put(Any key, Mapped mapped, bool replace) {
    const std::int32_t hash = key.hashCode();
    for (;;) {
      Candidates seen = candidates(hash);
      const Entry* same = equalIn(seen, key);
      std::lock_guard lock(mutex_);
      if (seen.version != version_) continue;
      if (same && !replace) return std::nullopt;
      ++version_;
      if (same) {
        auto [first, last] = entries_.equal_range(hash);
        for (auto it = first; it != last; ++it) {
          if (it->second.key.get() == same->key.get()) {
            return Entry{it->second.key, std::exchange(it->second.mapped, std::move(mapped))};
          }
        }
      }
      entries_.emplace(hash, Entry{std::move(key), std::move(mapped)});
      return std::nullopt;
    }
  }

  // Removes the entry of an equal key; answers it.
  std::optional<Entry> erase(const Any& key) {
    const std::int32_t hash = key.hashCode();
    for (;;) {
      Candidates seen = candidates(hash);
      const Entry* same = equalIn(seen, key);
      if (!same) return std::nullopt;
      std::lock_guard lock(mutex_);
      if (seen.version != version_) continue;
      auto [first, last] = entries_.equal_range(hash);
      for (auto it = first; it != last; ++it) {
        if (it->second.key.get() == same->key.get()) {
          ++version_;
          Entry removed = std::move(it->second);
          entries_.erase(it);
          return removed;
        }
      }
    }
  }

  std::vector<Entry> snapshot() const {
    std::lock_guard lock(mutex_);
    std::vector<Entry> out;
    out.reserve(entries_.size());
    for (const auto& [hash, entry] : entries_) out.push_back(entry);
    return out;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  struct Candidates {
    std::uint64_t version;
    std::vector<Entry> entries;
  };

  Candidates candidates(std::int32_t hash) const {
    std::lock_guard lock(mutex_);
    Candidates out{version_, {}};
    auto [first, last] = entries_.equal_range(hash);
    for (auto it = first; it != last; ++it) out.entries.push_back(it->second);
    return out;
  }

  static const Entry* equalIn(const Candidates& seen, const Any& key) {
    for (const Entry& entry : seen.entries) {
      if (entry.key == key) return &entry;
    }
    return nullptr;
  }

  mutable std::mutex mutex_;
  std::uint64_t version_ = 0;
  std::unordered_multimap<std::int32_t, Entry> entries_;
};

class ArrayObject final : public CVSDKObject {
 public:
  explicit ArrayObject(std::vector<Any> items)
      : CVSDKObject(cls::CVSDKArray()), items_(std::move(items)) {}
  static const CVSDKClass& exportedClass() { return cls::CVSDKArray(); }

  std::int32_t size() const;
  CVSDKObject* get(std::int32_t index) const;  // lent
  void set(std::int32_t index, Any value);
  std::vector<Any> snapshot() const;

  // Arrays compare by identity, as the library's arrays do.
  std::string description() const override;

 private:
  void check(std::int32_t index) const;
  mutable std::mutex mutex_;
  std::vector<Any> items_;
};

class ListObject final : public CVSDKObject {
 public:
  explicit ListObject(std::vector<Any> items)
      : CVSDKObject(cls::CVSDKList()), items_(std::move(items)) {}
  static const CVSDKClass& exportedClass() { return cls::CVSDKList(); }

  const std::vector<Any>& items() const noexcept { return items_; }
  bool isEqual(const CVSDKObject& other) const override;
  std::int32_t hash() const override;
  std::string description() const override;

 private:
  const std::vector<Any> items_;
};

class IteratorObject final : public CVSDKObject {
 public:
  explicit IteratorObject(std::vector<Any> items)
      : CVSDKObject(cls::CVSDKIterator()), items_(std::move(items)) {}
  static const CVSDKClass& exportedClass() { return cls::CVSDKIterator(); }

  bool hasNext() const;
  CVSDKObject* next();  // lent while the iterator lives

 private:
  mutable std::mutex mutex_;
  std::vector<Any> items_;
  std::size_t position_ = 0;
};

class SetObject final : public CVSDKObject {
 public:
  SetObject() : CVSDKObject(cls::CVSDKMutableSet()) {}
  static const CVSDKClass& exportedClass() { return cls::CVSDKMutableSet(); }

  void add(Any value);
  void remove(const Any& value);
  bool contains(const Any& value) const;
  std::size_t count() const;
  std::vector<Any> snapshot() const;

  bool isEqual(const CVSDKObject& other) const override;
  std::int32_t hash() const override;
  std::string description() const override;

 private:
  HashedEntries<std::monostate> items_;
};

class DictionaryObject final : public CVSDKObject {
 public:
  DictionaryObject() : CVSDKObject(cls::CVSDKMutableDictionary()) {}
  static const CVSDKClass& exportedClass() { return cls::CVSDKMutableDictionary(); }

  // A frozen dictionary refuses changes (an error's user info).
  void freeze() noexcept { frozen_ = true; }
  // The text form prints the value under `textKey` masked, as every text form prints a secret.
  void maskInTextForm(std::string textKey);
  Ref<DictionaryObject> copy() const;

  void set(Any key, Any value);  // a null value removes the key
  void remove(const Any& key);
  CVSDKObject* get(const Any& key) const;  // lent while the dictionary holds it; null when absent
  CVSDKObject* get(const std::string& textKey) const;
  std::size_t count() const;
  std::vector<Any> keys() const;
  std::vector<std::pair<Any, Any>> entries() const;

  bool isEqual(const CVSDKObject& other) const override;
  std::int32_t hash() const override;
  std::string description() const override;

 private:
  void checkNotFrozen() const;

  std::atomic<bool> frozen_{false};
  mutable std::mutex maskedKeysMutex_;
  std::vector<std::string> maskedKeys_;
  HashedEntries<Any> items_;
};

}  // namespace corvanta::host

#pragma once
// Collections of handles: the fixed-size array, the immutable list, the set, the dictionary
// and an iterator. Each guards its content with its own lock, so concurrent host calls are safe.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "corvanta/host/classes.h"

namespace corvanta::host {

struct AnyHash {
  std::size_t operator()(const Any& a) const { return static_cast<std::size_t>(a.hashCode()); }
};
struct AnyEqual {
  bool operator()(const Any& a, const Any& b) const { return a == b; }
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
  mutable std::mutex mutex_;
  std::unordered_set<Any, AnyHash, AnyEqual> items_;
};

class DictionaryObject final : public CVSDKObject {
 public:
  DictionaryObject() : CVSDKObject(cls::CVSDKMutableDictionary()) {}
  static const CVSDKClass& exportedClass() { return cls::CVSDKMutableDictionary(); }

  // A frozen dictionary refuses changes (an error's user info).
  void freeze() noexcept;
  // The text form prints the value under `textKey` masked, as every text form prints a secret.
  void maskInTextForm(std::string textKey);
  Ref<DictionaryObject> copy() const;

  void set(Any key, Any value);  // a null value removes the key
  void remove(const Any& key);
  CVSDKObject* get(const Any& key) const;  // lent while the dictionary holds it
  CVSDKObject* get(const std::string& textKey) const;
  std::size_t count() const;
  std::vector<Any> keys() const;
  std::vector<std::pair<Any, Any>> entries() const;

  bool isEqual(const CVSDKObject& other) const override;
  std::int32_t hash() const override;
  std::string description() const override;

 private:
  mutable std::mutex mutex_;
  bool frozen_ = false;
  std::vector<std::string> maskedKeys_;
  std::unordered_map<Any, Any, AnyHash, AnyEqual> items_;
};

}  // namespace corvanta::host

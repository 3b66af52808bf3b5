#include "corvanta/host/collections.h"

#include <algorithm>

#include "corvanta/core/error/throwable.h"
#include "corvanta/core/text/masked_secret.h"
#include "corvanta/host/boxes.h"

CORVANTA_HOST_CLASS(CVSDKArray, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKIterator, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKList, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKMutableSet, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKMutableDictionary, CVSDKBase)

namespace corvanta::host {
namespace {

std::string join(const std::vector<Any>& items, char open, char close) {
  std::string out(1, open);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += items[i].toString();
  }
  out += close;
  return out;
}

// Order-independent, as the library's sets and maps hash.
template <class Range, class Hash>
std::int32_t sumHash(const Range& items, Hash&& hash) {
  std::uint32_t h = 0;
  for (const auto& item : items) h += static_cast<std::uint32_t>(hash(item));
  return static_cast<std::int32_t>(h);
}

}  // namespace

// ---- ArrayObject -------------------------------------------------------------------------

void ArrayObject::check(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
    throw IllegalArgumentException("Index " + std::to_string(index) + " out of bounds for length " +
                                   std::to_string(items_.size()));
  }
}

std::int32_t ArrayObject::size() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::int32_t>(items_.size());
}

CVSDKObject* ArrayObject::get(std::int32_t index) const {
  std::lock_guard lock(mutex_);
  check(index);
  return items_[static_cast<std::size_t>(index)].get();
}

void ArrayObject::set(std::int32_t index, Any value) {
  Any old;
  {
    std::lock_guard lock(mutex_);
    check(index);
    old = std::exchange(items_[static_cast<std::size_t>(index)], std::move(value));
  }
}

std::vector<Any> ArrayObject::snapshot() const {
  std::lock_guard lock(mutex_);
  return items_;
}

std::string ArrayObject::description() const { return join(snapshot(), '[', ']'); }

// ---- ListObject --------------------------------------------------------------------------

bool ListObject::isEqual(const CVSDKObject& other) const {
  const auto* o = dynamic_cast<const ListObject*>(&other);
  return o && o->items_ == items_;
}

std::int32_t ListObject::hash() const {
  std::uint32_t h = 1;  // the library's list hash
  for (const Any& item : items_) h = 31u * h + static_cast<std::uint32_t>(item.hashCode());
  return static_cast<std::int32_t>(h);
}

std::string ListObject::description() const { return join(items_, '[', ']'); }

// ---- IteratorObject ----------------------------------------------------------------------

bool IteratorObject::hasNext() const {
  std::lock_guard lock(mutex_);
  return position_ < items_.size();
}

CVSDKObject* IteratorObject::next() {
  std::lock_guard lock(mutex_);
  if (position_ >= items_.size()) throw IllegalStateException(std::string("The iterator has no more elements"));
  return items_[position_++].get();
}

// ---- SetObject ---------------------------------------------------------------------------

void SetObject::add(Any value) {
  std::lock_guard lock(mutex_);
  items_.insert(std::move(value));
}

void SetObject::remove(const Any& value) {
  Any removed;
  std::lock_guard lock(mutex_);
  auto it = items_.find(value);
  if (it == items_.end()) return;
  removed = *it;  // released after the lock: an element's release may run host code
  items_.erase(it);
}

bool SetObject::contains(const Any& value) const {
  std::lock_guard lock(mutex_);
  return items_.count(value) != 0;
}

std::size_t SetObject::count() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

std::vector<Any> SetObject::snapshot() const {
  std::lock_guard lock(mutex_);
  return {items_.begin(), items_.end()};
}

bool SetObject::isEqual(const CVSDKObject& other) const {
  const auto* o = dynamic_cast<const SetObject*>(&other);
  if (!o) return false;
  if (o == this) return true;
  const auto mine = snapshot();
  if (mine.size() != o->count()) return false;
  for (const Any& item : mine) {
    if (!o->contains(item)) return false;
  }
  return true;
}

std::int32_t SetObject::hash() const {
  return sumHash(snapshot(), [](const Any& a) { return a.hashCode(); });
}

std::string SetObject::description() const { return join(snapshot(), '[', ']'); }

// ---- DictionaryObject --------------------------------------------------------------------

void DictionaryObject::freeze() noexcept {
  std::lock_guard lock(mutex_);
  frozen_ = true;
}

void DictionaryObject::maskInTextForm(std::string textKey) {
  std::lock_guard lock(mutex_);
  maskedKeys_.push_back(std::move(textKey));
}

Ref<DictionaryObject> DictionaryObject::copy() const {
  auto out = make<DictionaryObject>();
  std::lock_guard lock(mutex_);
  out->items_ = items_;
  out->maskedKeys_ = maskedKeys_;
  return out;
}

void DictionaryObject::set(Any key, Any value) {
  if (!value) return remove(key);
  Any old;
  std::lock_guard lock(mutex_);
  if (frozen_) throw UnsupportedOperationException(std::string("The dictionary cannot be changed"));
  auto [it, inserted] = items_.try_emplace(std::move(key), value);
  if (!inserted) old = std::exchange(it->second, std::move(value));
}

void DictionaryObject::remove(const Any& key) {
  Any oldKey;
  Any oldValue;
  std::lock_guard lock(mutex_);
  if (frozen_) throw UnsupportedOperationException(std::string("The dictionary cannot be changed"));
  auto it = items_.find(key);
  if (it == items_.end()) return;
  oldKey = it->first;
  oldValue = it->second;
  items_.erase(it);
}

CVSDKObject* DictionaryObject::get(const Any& key) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find(key);
  return it == items_.end() ? nullptr : it->second.get();
}

CVSDKObject* DictionaryObject::get(const std::string& textKey) const {
  return get(make<StringObject>(textKey));
}

std::size_t DictionaryObject::count() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

std::vector<Any> DictionaryObject::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<Any> out;
  out.reserve(items_.size());
  for (const auto& entry : items_) out.push_back(entry.first);
  return out;
}

std::vector<std::pair<Any, Any>> DictionaryObject::entries() const {
  std::lock_guard lock(mutex_);
  return {items_.begin(), items_.end()};
}

// Equality, hash and text form work on a copy of the entries: no lock is held while the
// elements answer, so collections that hold each other cannot deadlock.
bool DictionaryObject::isEqual(const CVSDKObject& other) const {
  const auto* o = dynamic_cast<const DictionaryObject*>(&other);
  if (!o) return false;
  if (o == this) return true;
  const auto mine = entries();
  if (mine.size() != o->count()) return false;
  for (const auto& [key, value] : mine) {
    CVSDKObject* theirs = o->get(key);
    if (!theirs || !(value == Any::retain(theirs))) return false;
  }
  return true;
}

std::int32_t DictionaryObject::hash() const {
  return sumHash(entries(), [](const auto& entry) { return entry.first.hashCode() ^ entry.second.hashCode(); });
}

std::string DictionaryObject::description() const {
  std::vector<std::string> masked;
  {
    std::lock_guard lock(mutex_);
    masked = maskedKeys_;
  }
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : entries()) {
    if (!first) out += ", ";
    first = false;
    const auto* text = dynamic_cast<const StringObject*>(key.get());
    const bool secret = text && std::find(masked.begin(), masked.end(), text->text()) != masked.end();
    out += key.toString() + "=" + (secret ? *maskedSecret(value.toString()) : value.toString());
  }
  return out + "}";
}

}  // namespace corvanta::host

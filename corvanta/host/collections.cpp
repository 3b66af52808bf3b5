/*
 * Implements the collection classes declared alongside and registers their five exported classes.
 * Text form, hash and equality each pass through Visit, a per-thread stack guard, so a collection
 * reached again inside its own computation answers a fixed value instead of recursing: a
 * placeholder text, a zero hash, or equality taken as true. Array, set and dictionary content is
 * copied out under the collection's lock before it is formatted, hashed or compared, so no
 * element's toString, hashCode or == runs while that lock is held.
 */
#include "corvanta/host/collections.h"

#include <algorithm>

#include "corvanta/core/error/throwable.h"
#include "corvanta/core/text/masked_secret.h"
#include "corvanta/host/boxes.h"

// Each of these classes derives directly from CVSDKBase and adopts no protocol.
CORVANTA_HOST_CLASS(CVSDKArray, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKIterator, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKList, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKMutableSet, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKMutableDictionary, CVSDKBase)

namespace corvanta::host {
namespace {

// The collections whose text form, hash or equality this thread is working out, innermost last.
thread_local std::vector<const CVSDKObject*> tlPrinting;
// Printing and hashing are tracked per object.
thread_local std::vector<const CVSDKObject*> tlHashing;
// Equality is tracked by ordered pair, so comparing a with b is a separate visit from comparing b
// with a, or a with c.
thread_local std::vector<std::pair<const CVSDKObject*, const CVSDKObject*>> tlComparing;

// Marks `item` as being worked out on this thread for the guard's life; `again()` tells that it
// already was, further out: the collection contains itself, and the recursion ends there.
template <class Item>
class Visit {
 public:
  // The search is linear in the nesting depth. A repeat is not pushed, so the destructor pops only
  // what this guard pushed and the stack stays balanced when guards nest.
  Visit(std::vector<Item>& stack, Item item) : stack_(stack) {
    again_ = std::find(stack.begin(), stack.end(), item) != stack.end();
    if (!again_) stack.push_back(item);
  }
  ~Visit() {
    if (!again_) stack_.pop_back();
  }
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;
  bool again() const noexcept { return again_; }

 private:
  std::vector<Item>& stack_;
  bool again_;
};

// Printed in place of a collection met inside its own text form: an array holding itself would
// print as [(this collection)].
constexpr const char* kThisCollection = "(this collection)";

// Formats a copy of the items, so no collection lock is held while each item's toString runs.
// Items whose text forms are a and b, with '[' and ']', give "[a, b]".
std::string join(const CVSDKObject& self, const std::vector<Any>& items, char open, char close) {
  Visit visit(tlPrinting, &self);
  if (visit.again()) return kThisCollection;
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
  // Unsigned addition wraps on overflow instead of being undefined. Element hashes 5 and -1 sum to
  // 4 in either order.
  std::uint32_t h = 0;
  for (const auto& item : items) h += static_cast<std::uint32_t>(hash(item));
  return static_cast<std::int32_t>(h);
}

}  // namespace

// ---- ArrayObject -------------------------------------------------------------------------

void ArrayObject::check(std::int32_t index) const {
  // Reads items_, so callers hold mutex_. A negative index and one at or past the end both raise
  // IllegalArgumentException: index 3 on length 3 gives "Index 3 out of bounds for length 3".
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
    throw IllegalArgumentException("Index " + std::to_string(index) + " out of bounds for length " +
                                   std::to_string(items_.size()));
  }
}

std::int32_t ArrayObject::size() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::int32_t>(items_.size());
}

// The pointer is lent. The array keeps its handle, and a later set at that index can release it.
CVSDKObject* ArrayObject::get(std::int32_t index) const {
  std::lock_guard lock(mutex_);
  check(index);
  return items_[static_cast<std::size_t>(index)].get();
}

void ArrayObject::set(std::int32_t index, Any value) {
  // old receives the replaced handle, so that handle is released when old goes out of scope after
  // the locked block, never under mutex_.
  Any old;
  {
    std::lock_guard lock(mutex_);
    check(index);
    old = std::exchange(items_[static_cast<std::size_t>(index)], std::move(value));
  }
}

// The copy is taken under the lock. Callers then format or iterate it with the lock released.
std::vector<Any> ArrayObject::snapshot() const {
  std::lock_guard lock(mutex_);
  return items_;
}

std::string ArrayObject::description() const { return join(*this, snapshot(), '[', ']'); }

// ---- ListObject --------------------------------------------------------------------------

bool ListObject::isEqual(const CVSDKObject& other) const {
  // Any object that is not a list is unequal, even a set with the same items.
  const auto* o = dynamic_cast<const ListObject*>(&other);
  if (!o) return false;
  Visit visit(tlComparing, std::pair<const CVSDKObject*, const CVSDKObject*>(this, o));
  // A pair already being compared further out counts as equal, which ends the recursion. Otherwise
  // vector comparison decides, checking the sizes and then each pair of elements. items_ is const,
  // so no lock is needed.
  return visit.again() || o->items_ == items_;
}

std::int32_t ListObject::hash() const {
  Visit visit(tlHashing, static_cast<const CVSDKObject*>(this));
  // A list met again inside its own hash contributes 0.
  if (visit.again()) return 0;
  // Element hashes 2 and 3 give 1, then 31*1+2 = 33, then 31*33+3 = 1026. An empty list hashes to
  // 1.
  std::uint32_t h = 1;  // the library's list hash
  for (const Any& item : items_) h = 31u * h + static_cast<std::uint32_t>(item.hashCode());
  return static_cast<std::int32_t>(h);
}

std::string ListObject::description() const { return join(*this, items_, '[', ']'); }

// ---- IteratorObject ----------------------------------------------------------------------

bool IteratorObject::hasNext() const {
  std::lock_guard lock(mutex_);
  // position_ only grows, from 0 up to items_.size().
  return position_ < items_.size();
}

CVSDKObject* IteratorObject::next() {
  std::lock_guard lock(mutex_);
  // Once the elements are used up, each further next throws and position_ stays at size.
  if (position_ >= items_.size()) throw IllegalStateException(std::string("The iterator has no more elements"));
  return items_[position_++].get();
}

// ---- SetObject ---------------------------------------------------------------------------

void SetObject::add(Any value) { items_.put(std::move(value), {}, false); }

// Removing an absent value does nothing, since erase then answers nothing. A removed entry is
// dropped here, after the entries' lock has been released.
void SetObject::remove(const Any& value) { items_.erase(value); }

bool SetObject::contains(const Any& value) const { return items_.find(value).has_value(); }

std::size_t SetObject::count() const { return items_.size(); }

// The order follows the unordered multimap's iteration, so it is unspecified.
std::vector<Any> SetObject::snapshot() const {
  std::vector<Any> out;
  for (auto& entry : items_.snapshot()) out.push_back(std::move(entry.key));
  return out;
}

bool SetObject::isEqual(const CVSDKObject& other) const {
  const auto* o = dynamic_cast<const SetObject*>(&other);
  if (!o) return false;
  // The identity check comes first, so a set always equals itself without pushing a visit.
  if (o == this) return true;
  Visit visit(tlComparing, std::pair<const CVSDKObject*, const CVSDKObject*>(this, o));
  if (visit.again()) return true;
  const auto mine = snapshot();
  // Equal sizes plus every one of this set's elements found in the other is enough for set
  // equality.
  if (mine.size() != o->count()) return false;
  for (const Any& item : mine) {
    if (!o->contains(item)) return false;
  }
  return true;
}

std::int32_t SetObject::hash() const {
  Visit visit(tlHashing, static_cast<const CVSDKObject*>(this));
  if (visit.again()) return 0;
  // Element order does not matter, so equal sets hash equally whatever their insertion order.
  return sumHash(snapshot(), [](const Any& a) { return a.hashCode(); });
}

std::string SetObject::description() const { return join(*this, snapshot(), '[', ']'); }

// ---- DictionaryObject --------------------------------------------------------------------

void DictionaryObject::checkNotFrozen() const {
  // Checked by every change, including a set with a null value.
  if (frozen_) throw UnsupportedOperationException(std::string("The dictionary cannot be changed"));
}

void DictionaryObject::maskInTextForm(std::string textKey) {
  std::lock_guard lock(maskedKeysMutex_);
  maskedKeys_.push_back(std::move(textKey));
}

Ref<DictionaryObject> DictionaryObject::copy() const {
  auto out = make<DictionaryObject>();
  // Keys taken from a snapshot are already distinct, so replace only keeps put from skipping any.
  // The copy starts unfrozen.
  for (auto& [key, value] : items_.snapshot()) out->items_.put(std::move(key), std::move(value), true);
  std::lock_guard lock(maskedKeysMutex_);
  // The copy masks the same text keys as this dictionary at the time of copying.
  out->maskedKeys_ = maskedKeys_;
  return out;
}

void DictionaryObject::set(Any key, Any value) {
  // A null value is routed to remove, so it is refused on a frozen dictionary too, and it does
  // nothing for an absent key.
  if (!value) return remove(key);
  checkNotFrozen();
  items_.put(std::move(key), std::move(value), true);
}

void DictionaryObject::remove(const Any& key) {
  checkNotFrozen();
  items_.erase(key);
}

CVSDKObject* DictionaryObject::get(const Any& key) const {
  auto found = items_.find(key);
  // found holds its own copy of the entry. The lent pointer therefore stays valid only while the
  // dictionary still holds that value.
  return found ? found->mapped.get() : nullptr;
}

CVSDKObject* DictionaryObject::get(const std::string& textKey) const {
  // A temporary StringObject serves as the lookup key and is released after the lookup.
  return get(make<StringObject>(textKey));
}

std::size_t DictionaryObject::count() const { return items_.size(); }

std::vector<Any> DictionaryObject::keys() const {
  std::vector<Any> out;
  for (auto& entry : items_.snapshot()) out.push_back(std::move(entry.key));
  return out;
}

std::vector<std::pair<Any, Any>> DictionaryObject::entries() const {
  std::vector<std::pair<Any, Any>> out;
  for (auto& entry : items_.snapshot()) out.emplace_back(std::move(entry.key), std::move(entry.mapped));
  return out;
}

bool DictionaryObject::isEqual(const CVSDKObject& other) const {
  const auto* o = dynamic_cast<const DictionaryObject*>(&other);
  if (!o) return false;
  if (o == this) return true;
  Visit visit(tlComparing, std::pair<const CVSDKObject*, const CVSDKObject*>(this, o));
  if (visit.again()) return true;
  const auto mine = entries();
  if (mine.size() != o->count()) return false;
  for (const auto& [key, value] : mine) {
    auto theirs = o->items_.find(key);
    // A key missing from the other dictionary, or a value that compares unequal, ends the check
    // with false.
    if (!theirs || !(value == theirs->mapped)) return false;
  }
  return true;
}

std::int32_t DictionaryObject::hash() const {
  Visit visit(tlHashing, static_cast<const CVSDKObject*>(this));
  if (visit.again()) return 0;
  // Each entry contributes its key hash XOR its value hash, and the results are summed in any
  // order. Entries hashing (6, 3) and (1, 1) give 5 + 0 = 5.
  return sumHash(entries(), [](const auto& entry) { return entry.first.hashCode() ^ entry.second.hashCode(); });
}

std::string DictionaryObject::description() const {
  Visit visit(tlPrinting, static_cast<const CVSDKObject*>(this));
  if (visit.again()) return kThisCollection;
  // The masked keys are copied under their own lock, which is released before any key's or value's
  // toString runs.
  std::vector<std::string> masked;
  {
    std::lock_guard lock(maskedKeysMutex_);
    masked = maskedKeys_;
  }
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : entries()) {
    if (!first) out += ", ";
    first = false;
    // Only text keys can be masked. A key of any other class prints its value in full.
    const auto* text = dynamic_cast<const StringObject*>(key.get());
    const bool secret = text && std::find(masked.begin(), masked.end(), text->text()) != masked.end();
    // Only the value's text form is masked; the key is printed as is.
    out += key.toString() + "=" + (secret ? *maskedSecret(value.toString()) : value.toString());
  }
  return out + "}";
}

}  // namespace corvanta::host

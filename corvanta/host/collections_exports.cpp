// CVSDKArray, CVSDKIterator, CVSDKList, CVSDKMutableSet, CVSDKMutableDictionary.
#include "CVSDK/CVSDKCollections.h"
#include "corvanta/host/convert.h"

using namespace corvanta::host;

namespace {

// The null result handed to guard as its fallback by the functions that answer an object.
constexpr CVSDKObject* kNone = nullptr;

// Wraps a function that makes a new object. The Ref it makes becomes an Any whose reference is
// detached and handed to the host, which then owns it. Functions that answer a lent pointer call
// guard directly instead.
template <class Make>
CVSDKObject* owned(const char* member, Make&& make) {
  return guard(member, kNone, [&] { return Any(make()).detach(); });
}

}  // namespace

extern "C" {

CVSDK_EXPORT CVSDKObject* CVSDKArray_arrayWithSize_init(int32_t size, CVSDKArrayInit init,
                                                        void* context) {
  return owned(__func__, [&] {
    // init is checked before size, so a null init is reported even when the size is negative.
    required(init, "init");
    if (size < 0) throw corvanta::IllegalArgumentException("Negative array size: " + std::to_string(size));
    std::vector<Any> items;
    // A size of zero makes an empty array without ever calling init.
    items.reserve(static_cast<std::size_t>(size));
    // Each handle init answers is adopted, not retained, so the array takes over that reference.
    // init runs for indices 0 through size-1 in order.
    for (int32_t i = 0; i < size; ++i) items.push_back(Any::adopt(init(context, i)));
    return make<ArrayObject>(std::move(items));
  });
}

CVSDK_EXPORT int32_t CVSDKArray_size(CVSDKObject* array) {
  return guard(__func__, 0, [&] { return as<ArrayObject>(array, "array").size(); });
}

CVSDK_EXPORT CVSDKObject* CVSDKArray_getIndex(CVSDKObject* array, int32_t index) {
  // Answers a lent pointer, not a new reference, so the caller does not release it.
  return guard(__func__, kNone, [&] { return as<ArrayObject>(array, "array").get(index); });
}

CVSDK_EXPORT void CVSDKArray_setIndex_value(CVSDKObject* array, int32_t index, CVSDKObject* value) {
  // The value is retained, so the caller keeps its own reference as well.
  guard(__func__, [&] { as<ArrayObject>(array, "array").set(index, Any::retain(value)); });
}

CVSDK_EXPORT CVSDKObject* CVSDKArray_iterator(CVSDKObject* array) {
  // The iterator walks a copy taken now, so later set calls on the array do not show up in it.
  return owned(__func__, [&] { return make<IteratorObject>(as<ArrayObject>(array, "array").snapshot()); });
}

CVSDK_EXPORT bool CVSDKIterator_hasNext(CVSDKObject* iterator) {
  return guard(__func__, false, [&] { return as<IteratorObject>(iterator, "iterator").hasNext(); });
}

CVSDK_EXPORT CVSDKObject* CVSDKIterator_next(CVSDKObject* iterator) {
  // The pointer is lent for as long as the iterator lives.
  return guard(__func__, kNone, [&] { return as<IteratorObject>(iterator, "iterator").next(); });
}

CVSDK_EXPORT CVSDKObject* CVSDKList_initWithObjects_count(CVSDKObject* const* objects, size_t count) {
  return owned(__func__, [&] {
    // objects may be null only when count is zero. Each pointer is retained, and the caller keeps
    // its own references.
    if (count) required(objects, "objects");
    std::vector<Any> items;
    items.reserve(count);
    for (size_t i = 0; i < count; ++i) items.push_back(Any::retain(objects[i]));
    return make<ListObject>(std::move(items));
  });
}

CVSDK_EXPORT size_t CVSDKList_count(CVSDKObject* list) {
  return guard(__func__, size_t{0}, [&] { return as<ListObject>(list, "list").items().size(); });
}

CVSDK_EXPORT CVSDKObject* CVSDKList_objectAtIndex(CVSDKObject* list, size_t index) {
  return guard(__func__, kNone, [&] {
    const auto& items = as<ListObject>(list, "list").items();
    // index is unsigned, so only the upper bound needs checking.
    if (index >= items.size()) {
      throw corvanta::IllegalArgumentException("Index " + std::to_string(index) +
                                               " out of bounds for length " + std::to_string(items.size()));
    }
    return items[index].get();
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKMutableSet_init(void) {
  return owned(__func__, [] { return make<SetObject>(); });
}

CVSDK_EXPORT void CVSDKMutableSet_addObject(CVSDKObject* set, CVSDKObject* object) {
  guard(__func__, [&] { as<SetObject>(set, "set").add(Any::retain(object)); });
}

CVSDK_EXPORT void CVSDKMutableSet_removeObject(CVSDKObject* set, CVSDKObject* object) {
  // The borrowed pointer is retained only to serve as the lookup key; removing an absent object
  // does nothing.
  guard(__func__, [&] { as<SetObject>(set, "set").remove(Any::retain(object)); });
}

CVSDK_EXPORT bool CVSDKMutableSet_containsObject(CVSDKObject* set, CVSDKObject* object) {
  // The object is wrapped only for the lookup. Equality, not identity, decides membership.
  return guard(__func__, false, [&] { return as<SetObject>(set, "set").contains(Any::retain(object)); });
}

CVSDK_EXPORT size_t CVSDKMutableSet_count(CVSDKObject* set) {
  return guard(__func__, size_t{0}, [&] { return as<SetObject>(set, "set").count(); });
}

CVSDK_EXPORT CVSDKObject* CVSDKMutableSet_allObjects(CVSDKObject* set) {
  // Answers a new immutable list of the set's elements as they are now, owned by the caller.
  return owned(__func__, [&] { return make<ListObject>(as<SetObject>(set, "set").snapshot()); });
}

CVSDK_EXPORT CVSDKObject* CVSDKMutableDictionary_init(void) {
  return owned(__func__, [] { return make<DictionaryObject>(); });
}

CVSDK_EXPORT void CVSDKMutableDictionary_setObject_forKey(CVSDKObject* dictionary, CVSDKObject* value,
                                                          CVSDKObject* key) {
  guard(__func__, [&] {
    // The key is required, but the value may be null, which removes the key.
    as<DictionaryObject>(dictionary, "dictionary").set(Any::retain(required(key, "key")), Any::retain(value));
  });
}

CVSDK_EXPORT void CVSDKMutableDictionary_setObject_forTextKey(CVSDKObject* dictionary,
                                                              CVSDKObject* value, const char* key) {
  guard(__func__, [&] {
    // The text becomes a new StringObject key. A null value removes the key, as in
    // setObject_forKey.
    as<DictionaryObject>(dictionary, "dictionary").set(make<StringObject>(textFromHost(key, "key")), Any::retain(value));
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKMutableDictionary_objectForKey(CVSDKObject* dictionary, CVSDKObject* key) {
  return guard(__func__, kNone, [&] {
    // Answers a lent pointer, or null when the key is absent.
    return as<DictionaryObject>(dictionary, "dictionary").get(Any::retain(required(key, "key")));
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKMutableDictionary_objectForTextKey(CVSDKObject* dictionary, const char* key) {
  return guard(__func__, kNone, [&] {
    // The text is matched against keys through a temporary StringObject.
    return as<DictionaryObject>(dictionary, "dictionary").get(textFromHost(key, "key"));
  });
}

CVSDK_EXPORT void CVSDKMutableDictionary_removeObjectForKey(CVSDKObject* dictionary, CVSDKObject* key) {
  guard(__func__, [&] {
    // Throws through checkNotFrozen on a frozen dictionary, even when the key is absent.
    as<DictionaryObject>(dictionary, "dictionary").remove(Any::retain(required(key, "key")));
  });
}

CVSDK_EXPORT size_t CVSDKMutableDictionary_count(CVSDKObject* dictionary) {
  return guard(__func__, size_t{0}, [&] { return as<DictionaryObject>(dictionary, "dictionary").count(); });
}

CVSDK_EXPORT CVSDKObject* CVSDKMutableDictionary_allKeys(CVSDKObject* dictionary) {
  // Answers a new list of the keys as they are now, owned by the caller.
  return owned(__func__, [&] { return make<ListObject>(as<DictionaryObject>(dictionary, "dictionary").keys()); });
}

}  // extern "C"

#include "corvanta/host/object.h"

#include <cstdio>
#include <functional>
#include <list>
#include <mutex>
#include <unordered_map>

bool CVSDKClass::isSubclassOf(const CVSDKClass& other) const noexcept {
  for (const CVSDKClass* c = this; c; c = c->superclass) {
    if (c == &other) return true;
  }
  return false;
}

bool CVSDKClass::conformsTo(const CVSDKClass& protocol) const noexcept {
  for (const CVSDKClass* c = this; c; c = c->superclass) {
    if (c == &protocol) return true;
    for (const CVSDKClass* p : c->protocols) {
      if (p->conformsTo(protocol)) return true;
    }
  }
  return false;
}

struct CVSDKObject::LentStore {
  std::mutex mutex;
  std::list<std::string> texts;  // list: a text never moves once lent
  std::vector<CVSDKObject*> objects;
};

namespace corvanta::host {
namespace {

struct IdentityMap {
  std::mutex mutex;
  std::unordered_map<const void*, CVSDKObject*> objects;
};

IdentityMap& identityMap() {
  static auto* map = new IdentityMap();  // outlives every handle, also at exit
  return *map;
}

// The handles left to delete by the outermost release deleting on this thread, or null. A handle
// whose last reference goes while another is deleted waits here, so a long chain (an error's
// causes, collections nested in collections) never deepens the stack.
thread_local std::vector<CVSDKObject*>* tlToDelete = nullptr;

}  // namespace
}  // namespace corvanta::host

struct IdentityAccess {
  static void setKey(CVSDKObject& o, const void* key) { o.identity_ = key; }
};

CVSDKObject::~CVSDKObject() {
  if (LentStore* store = lent_.load(std::memory_order_acquire)) {
    for (CVSDKObject* o : store->objects) o->release();
    delete store;
  }
}

std::int32_t CVSDKObject::hash() const {
  return static_cast<std::int32_t>(std::hash<const void*>{}(this));
}

std::string CVSDKObject::description() const {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "@%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
  return std::string(class_->name) + buffer;
}

void CVSDKObject::retain() noexcept {
  if (!immortal_) refs_.fetch_add(1, std::memory_order_relaxed);
}

bool CVSDKObject::tryRetain() noexcept {
  if (immortal_) return true;
  auto n = refs_.load(std::memory_order_relaxed);
  while (n > 0) {
    if (refs_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return true;
  }
  return false;
}

void CVSDKObject::release() noexcept {
  if (immortal_) return;
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (identity_) {
    auto& map = corvanta::host::identityMap();
    std::lock_guard lock(map.mutex);
    auto it = map.objects.find(identity_);
    // A lookup may have replaced this dying handle already.
    if (it != map.objects.end() && it->second == this) map.objects.erase(it);
  }
  auto*& toDelete = corvanta::host::tlToDelete;
  if (toDelete) {
    toDelete->push_back(this);
    return;
  }
  std::vector<CVSDKObject*> later;  // allocates only when a nested release adds to it
  toDelete = &later;
  delete this;
  while (!later.empty()) {
    CVSDKObject* next = later.back();
    later.pop_back();
    delete next;
  }
  toDelete = nullptr;
}

CVSDKObject::LentStore* CVSDKObject::lentStore() {
  LentStore* store = lent_.load(std::memory_order_acquire);
  if (store) return store;
  auto* fresh = new LentStore();
  if (lent_.compare_exchange_strong(store, fresh, std::memory_order_acq_rel)) return fresh;
  delete fresh;
  return store;
}

const char* CVSDKObject::lendText(std::string text) {
  LentStore* store = lentStore();
  std::lock_guard lock(store->mutex);
  for (const std::string& lent : store->texts) {
    if (lent == text) return lent.c_str();
  }
  store->texts.push_back(std::move(text));
  return store->texts.back().c_str();
}

CVSDKObject* CVSDKObject::lendObject(CVSDKObject* owned) {
  if (!owned) return nullptr;
  LentStore* store = lentStore();
  std::lock_guard lock(store->mutex);
  // A value record crosses as a new handle each time; lending the one already lent for an equal
  // value keeps a getter's answer stable and the store bounded however often it is called.
  for (CVSDKObject* lent : store->objects) {
    if (lent == owned || (&lent->objectClass() == &owned->objectClass() && lent->isEqual(*owned))) {
      owned->release();
      return lent;
    }
  }
  store->objects.push_back(owned);
  return owned;
}

namespace corvanta::host {

Any findIdentity(const void* key) {
  auto& map = identityMap();
  std::lock_guard lock(map.mutex);
  auto it = map.objects.find(key);
  if (it != map.objects.end() && it->second->tryRetain()) return Any::adopt(it->second);
  return nullptr;
}

Any registerIdentity(const void* key, Any fresh, bool forProcess) {
  if (!fresh) return fresh;
  auto& map = identityMap();
  std::lock_guard lock(map.mutex);
  auto [it, inserted] = map.objects.try_emplace(key, fresh.get());
  if (!inserted) {
    if (it->second != fresh.get() && it->second->tryRetain()) return Any::adopt(it->second);
    it->second = fresh.get();  // the registered one is dying: this one takes its place
  }
  IdentityAccess::setKey(*fresh, key);
  // Under the map's lock: whoever finds it afterwards sees it immortal.
  if (forProcess) fresh->makeImmortal();
  return fresh;
}

}  // namespace corvanta::host

#pragma once
// The object model behind the C handles: every handle is a CVSDKObject, reference counted,
// with its exported class. Library objects that have an identity (errors, shared services)
// are registered by their address, so the same library object reaches the host as the same
// handle for as long as the handle lives.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "CVSDK/CVSDKBase.h"

// One exported class or protocol.
struct CVSDKClass {
  CVSDKClass(const char* className, const CVSDKClass* base,
             std::initializer_list<const CVSDKClass*> adopted = {}, bool protocol = false)
      : name(className), superclass(base), protocols(adopted), isProtocol(protocol) {}
  CVSDKClass(const CVSDKClass&) = delete;
  CVSDKClass& operator=(const CVSDKClass&) = delete;

  bool isSubclassOf(const CVSDKClass& other) const noexcept;
  bool conformsTo(const CVSDKClass& protocol) const noexcept;

  const char* const name;
  const CVSDKClass* const superclass;
  const std::vector<const CVSDKClass*> protocols;
  const bool isProtocol;
};

struct CVSDKObject {
 public:
  explicit CVSDKObject(const CVSDKClass& cls) noexcept : class_(&cls) {}
  CVSDKObject(const CVSDKObject&) = delete;
  CVSDKObject& operator=(const CVSDKObject&) = delete;
  virtual ~CVSDKObject();

  const CVSDKClass& objectClass() const noexcept { return *class_; }

  // The library's equality, hash and text form; identity unless a kind says otherwise.
  virtual bool isEqual(const CVSDKObject& other) const { return this == &other; }
  virtual std::int32_t hash() const;
  virtual std::string description() const;

  void retain() noexcept;
  void release() noexcept;
  // Takes a reference unless the object is already on its way out.
  bool tryRetain() noexcept;
  // Singletons: retain and release do nothing.
  void makeImmortal() noexcept { immortal_ = true; }

  // A text or object that a getter lends the host: it stays valid while this object lives.
  // The same text (object) lent again does not grow the store.
  const char* lendText(std::string text);
  CVSDKObject* lendObject(CVSDKObject* owned);

 private:
  struct LentStore;
  LentStore* lentStore();
  friend struct IdentityAccess;

  std::atomic<std::int64_t> refs_{1};
  const CVSDKClass* class_;
  bool immortal_ = false;
  const void* identity_ = nullptr;
  std::atomic<LentStore*> lent_{nullptr};
};

namespace corvanta::host {

// An owning pointer to a handle. In generic positions (`Any`) it is a value: equality, hash
// and text form are the object's (null-aware), so core templates such as ResultState take it.
template <class T = CVSDKObject>
class Ref {
 public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}  // NOLINT: null converts implicitly
  Ref(const Ref& other) noexcept : p_(other.p_) { if (p_) p_->retain(); }
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U>
  Ref(Ref<U> other) noexcept : p_(other.detach()) {}  // NOLINT: upcast
  ~Ref() { if (p_) p_->release(); }
  Ref& operator=(Ref other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }

  // Takes over a reference the caller owns.
  static Ref adopt(T* p) noexcept {
    Ref r;
    r.p_ = p;
    return r;
  }
  // Adds a reference of its own.
  static Ref retain(T* p) noexcept {
    if (p) p->retain();
    return adopt(p);
  }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // Hands the reference over (to the host, as an owned result).
  T* detach() noexcept { return std::exchange(p_, nullptr); }

  std::int32_t hashCode() const { return p_ ? p_->hash() : 0; }
  std::string toString() const { return p_ ? p_->description() : std::string("null"); }
  template <class U>
  friend bool operator==(const Ref& a, const Ref<U>& b) {
    if (a.get() == static_cast<const CVSDKObject*>(b.get())) return true;
    return a && b && a->isEqual(*b);
  }

 private:
  T* p_ = nullptr;
};

using Any = Ref<CVSDKObject>;

template <class T, class... Args>
Ref<T> make(Args&&... args) {
  return Ref<T>::adopt(new T(std::forward<Args>(args)...));
}

// The live handle registered for `key` with a new reference, or null.
Any findIdentity(const void* key);
// Registers `fresh` under `key` unless a live handle is there already; answers the one that
// stays registered (then `fresh` is dropped). A handle registered `forProcess` becomes immortal
// as it is registered, before any other thread can find it; a `fresh` that lost the race to
// another thread's is still mortal, so dropping it frees it.
Any registerIdentity(const void* key, Any fresh, bool forProcess = false);

// The handle of a library object with identity: the registered one, else `make()`.
template <class Make>
Any identityObject(const void* key, Make&& make, bool forProcess = false) {
  if (Any found = findIdentity(key)) return found;
  return registerIdentity(key, Any(std::forward<Make>(make)()), forProcess);
}

}  // namespace corvanta::host

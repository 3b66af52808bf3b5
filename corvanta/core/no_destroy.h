#pragma once
// NoDestroy<T>: a T built in place and never destroyed, for the library's process-wide objects.
//
// A host may return from main while the library's worker pools and its transport thread are still
// running; the process then runs its exit handlers, which destroy every function-local static
// that has a destructor, while those threads carry on. Anything such a thread can reach (tables,
// serializers, loggers, the container, caches) must therefore outlive the exit handlers: declare it
//
//   static const NoDestroy<std::vector<Entry>> entries(makeEntries());
//   return *entries;
//
// NoDestroy is trivially destructible, so no exit handler is registered for it at all; the
// memory goes back with the process. Not for objects that own something the system does not
// take back at exit (a lock file to remove, a buffer to flush).
#include <new>
#include <type_traits>
#include <utility>

namespace corvanta {

template <class T>
class NoDestroy {
 public:
  template <class... Args>
  explicit NoDestroy(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
  }
  NoDestroy(const NoDestroy&) = delete;
  NoDestroy& operator=(const NoDestroy&) = delete;

  T& get() noexcept { return *std::launder(reinterpret_cast<T*>(storage_)); }
  const T& get() const noexcept { return *std::launder(reinterpret_cast<const T*>(storage_)); }
  T& operator*() noexcept { return get(); }
  const T& operator*() const noexcept { return get(); }
  T* operator->() noexcept { return &get(); }
  const T* operator->() const noexcept { return &get(); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

// `static const NoDestroy table(makeTable());` holds what makeTable answers.
template <class T>
NoDestroy(T) -> NoDestroy<T>;

namespace detail {
struct WithDestructor {
  ~WithDestructor();
};
}  // namespace detail
// What makes it work: nothing is left for the exit handlers to run.
static_assert(std::is_trivially_destructible_v<NoDestroy<detail::WithDestructor>>);

}  // namespace corvanta

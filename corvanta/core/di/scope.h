#pragma once
// The container's root scope, through which creation functions make their look-ups.
#include <memory>
#include <optional>
#include <string_view>
#include <typeindex>

namespace corvanta {

class Container;

class Scope {
 public:
  explicit Scope(Container& container) noexcept : container_(container) {}
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  // The object of the definition whose key is exactly (T, no qualifier).
  template <class T>
  std::shared_ptr<T> get() {
    return std::static_pointer_cast<T>(resolve(std::type_index(typeid(T)), std::nullopt));
  }
  // The object of the definition whose key is exactly (T, qualifier).
  template <class T>
  std::shared_ptr<T> get(std::string_view qualifier) {
    return std::static_pointer_cast<T>(resolve(std::type_index(typeid(T)), qualifier));
  }

  Container& container() const noexcept { return container_; }

  std::shared_ptr<void> resolve(std::type_index type, std::optional<std::string_view> qualifier);

 private:
  Container& container_;
};

}  // namespace corvanta

#pragma once
// The object container: a root scope and a registry from keys (type, qualifier) to singleton
// holders. Loading modules fills the registry; a later definition under a key already present
// replaces the earlier one. Look-ups match keys exactly and write nothing to any log.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "corvanta/core/di/module.h"
#include "corvanta/core/di/scope.h"
#include "corvanta/core/di/singleton_holder.h"

namespace corvanta {

class Container {
 public:
  Container();
  ~Container();
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  Scope& rootScope() noexcept { return root_; }

  // Enters every definition of the modules, in list order, then builds the definitions of the
  // modules that ask to be built at start.
  void loadModules(const std::vector<std::shared_ptr<const Module>>& modules);
  // The two steps of loadModules.
  void registerModules(const std::vector<std::shared_ptr<const Module>>& modules);
  void createEagerInstances(const std::vector<std::shared_ptr<const Module>>& modules);

  // While the returned lock is held, a look-up on another thread whose key is not registered
  // waits for it instead of failing at once (registering takes it too).
  std::unique_lock<std::recursive_mutex> holdLoading() const { return std::unique_lock(loadMutex_); }

  template <class T>
  std::shared_ptr<T> get() {
    return root_.get<T>();
  }
  template <class T>
  std::shared_ptr<T> get(std::string_view qualifier) {
    return root_.get<T>(qualifier);
  }

  // The holder registered under the exact key; NoDefinitionFoundException when there is none.
  SingletonHolder& holder(std::type_index type, std::optional<std::string_view> qualifier);

  std::size_t definitionCount() const;

 private:
  struct Key {
    std::type_index type;
    std::optional<std::string> qualifier;
  };
  struct KeyView {
    std::type_index type;
    std::optional<std::string_view> qualifier;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(const KeyView& k) const noexcept;
    std::size_t operator()(const Key& k) const noexcept { return (*this)(view(k)); }
  };
  struct KeyEqual {
    using is_transparent = void;
    bool operator()(const KeyView& a, const KeyView& b) const noexcept {
      return a.type == b.type && a.qualifier == b.qualifier;
    }
    bool operator()(const Key& a, const KeyView& b) const noexcept { return (*this)(view(a), b); }
    bool operator()(const KeyView& a, const Key& b) const noexcept { return (*this)(a, view(b)); }
    bool operator()(const Key& a, const Key& b) const noexcept { return (*this)(view(a), view(b)); }
  };
  static KeyView view(const Key& k) noexcept {
    return {k.type, k.qualifier ? std::optional<std::string_view>(*k.qualifier) : std::nullopt};
  }
  using Registry = std::unordered_map<Key, std::shared_ptr<SingletonHolder>, KeyHash, KeyEqual>;

  SingletonHolder* find(const KeyView& key) const noexcept;

  Scope root_;
  // Look-ups read the published registry without a lock; loading builds a new one beside it and
  // publishes it whole, so a reader never sees one half-filled. Every version stays alive.
  std::atomic<const Registry*> registry_;
  mutable std::recursive_mutex loadMutex_;
  std::vector<std::unique_ptr<const Registry>> versions_;
};

}  // namespace corvanta

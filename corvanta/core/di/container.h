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
  struct KeyView {
    std::type_index type;
    std::optional<std::string_view> qualifier;
  };
  static std::size_t hashOf(const KeyView& key) noexcept;
  // One version of the registry: an open-addressing table (linear probing, at most half full) of
  // the holders, and the modules that own them. The keys are read from the holders' definitions,
  // so filling it copies no strings and makes no node per definition.
  struct Slot {
    std::size_t hash = 0;
    SingletonHolder* holder = nullptr;  // null: free
  };
  struct Registry {
    std::vector<std::shared_ptr<const Module>> modules;  // keep every holder in `slots` alive
    std::vector<Slot> slots;
    std::size_t mask = 0;  // slots.size() - 1
    std::size_t size = 0;
  };

  SingletonHolder* find(const KeyView& key) const noexcept;

  Scope root_;
  // Look-ups read the published registry without a lock; loading builds a new one beside it and
  // publishes it whole, so a reader never sees one half-filled. Every version stays alive. Null
  // until the first load: an empty container costs no allocation.
  std::atomic<const Registry*> registry_;
  mutable std::recursive_mutex loadMutex_;
  std::vector<std::unique_ptr<const Registry>> versions_;
};

}  // namespace corvanta

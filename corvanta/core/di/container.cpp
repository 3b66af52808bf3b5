#include "corvanta/core/di/container.h"

#include <functional>

#include "corvanta/core/di/container_errors.h"
#include "corvanta/core/di/definition.h"

namespace corvanta {

std::size_t Container::KeyHash::operator()(const KeyView& k) const noexcept {
  std::size_t h = k.type.hash_code();
  if (k.qualifier) {
    h ^= std::hash<std::string_view>{}(*k.qualifier) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  }
  return h;
}

Container::Container() : root_(*this), registry_(nullptr) {
  versions_.push_back(std::make_unique<const Registry>());
  registry_.store(versions_.back().get(), std::memory_order_release);
}

Container::~Container() = default;

void Container::loadModules(const std::vector<std::shared_ptr<const Module>>& modules) {
  registerModules(modules);
  createEagerInstances(modules);
}

void Container::registerModules(const std::vector<std::shared_ptr<const Module>>& modules) {
  std::lock_guard lock(loadMutex_);
  auto next = std::make_unique<Registry>(*registry_.load(std::memory_order_acquire));
  std::size_t added = 0;
  for (const auto& module : modules) added += module ? module->holders().size() : 0;
  next->reserve(next->size() + added);  // one table, no rehashing while it fills
  for (const auto& module : modules) {
    if (!module) continue;
    for (const auto& holder : module->holders()) {
      const auto& definition = holder->definition();
      (*next)[Key{definition.providedType(), definition.qualifier()}] = holder;  // later replaces earlier
    }
  }
  versions_.push_back(std::move(next));
  registry_.store(versions_.back().get(), std::memory_order_release);
}

// Outside the loading lock: a creation may wait on a holder whose owner waits on that lock.
void Container::createEagerInstances(const std::vector<std::shared_ptr<const Module>>& modules) {
  for (const auto& module : modules) {
    if (!module || !module->createdAtStart()) continue;
    for (const auto& holder : module->holders()) holder->get(root_);
  }
}

SingletonHolder* Container::find(const KeyView& key) const noexcept {
  const Registry* registry = registry_.load(std::memory_order_acquire);
  const auto it = registry->find(key);
  return it == registry->end() ? nullptr : it->second.get();
}

SingletonHolder& Container::holder(std::type_index type, std::optional<std::string_view> qualifier) {
  const KeyView key{type, qualifier};
  if (SingletonHolder* found = find(key)) return *found;
  {
    // A load may be under way on another thread: wait for it, then look again.
    std::lock_guard lock(loadMutex_);
    if (SingletonHolder* found = find(key)) return *found;
  }
  std::string text = "No definition found for type '" + typeNameOf(type) + "'";
  if (qualifier) text += " and qualifier '" + std::string(*qualifier) + "'";
  throw NoDefinitionFoundException(std::optional<std::string>(std::move(text)));
}

std::size_t Container::definitionCount() const {
  return registry_.load(std::memory_order_acquire)->size();
}

}  // namespace corvanta

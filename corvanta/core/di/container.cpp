/*
 * Keeps the type-and-qualifier registry as immutable versions. Each load copies the published
 * table into a new one sized for the old and new entries, adds the new holders and publishes it
 * with a release store; look-ups read it with an acquire load and probe without locking. A miss
 * falls back to the load lock, so a look-up racing a load still sees the load's result, and eager
 * creation runs after registering, outside that lock.
 */
#include "corvanta/core/di/container.h"

#include <functional>

#include "corvanta/core/di/container_errors.h"
#include "corvanta/core/di/definition.h"

namespace corvanta {

namespace {

// Compares type and qualifier as stored; optional equality treats two empty qualifiers as equal
// and an empty one as different from any string.
bool sameKey(const Definition& a, const Definition& b) noexcept {
  return a.providedType() == b.providedType() && a.qualifier() == b.qualifier();
}

}  // namespace

std::size_t Container::hashOf(const KeyView& key) noexcept {
  // An unqualified key hashes to its type's hash alone; a qualifier mixes its string hash in with
  // a shift-and-add step, so the same type under two qualifiers usually lands in different slots.
  std::size_t h = key.type.hash_code();
  if (key.qualifier) {
    h ^= std::hash<std::string_view>{}(*key.qualifier) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  }
  return h;
}

Container::Container() : root_(*this), registry_(nullptr) {}

Container::~Container() = default;

void Container::loadModules(const std::vector<std::shared_ptr<const Module>>& modules) {
  registerModules(modules);
  createEagerInstances(modules);
}

void Container::registerModules(const std::vector<std::shared_ptr<const Module>>& modules) {
  std::lock_guard lock(loadMutex_);
  const Registry* current = registry_.load(std::memory_order_acquire);
  auto next = std::make_unique<Registry>();
  // Worked size: 3 entries already present plus 4 new holders give most = 7; slots grows from 8 to
  // 16 because 8 < 14, so mask is 15. Replacements can leave the real size below most, never above
  // it.
  std::size_t most = current ? current->size : 0;
  for (const auto& module : modules) most += module ? module->holders().size() : 0;
  std::size_t slots = 8;
  while (slots < 2 * most) slots *= 2;  // at most half full, so every probe ends at a free slot
  next->slots.resize(slots);
  next->mask = slots - 1;
  next->modules.reserve((current ? current->modules.size() : 0) + modules.size());

  // Enters a holder; one already there under the same key is replaced (later replaces earlier).
  const auto enter = [&next](std::size_t hash, SingletonHolder* holder) {
    for (std::size_t i = hash & next->mask;; i = (i + 1) & next->mask) {
      Slot& slot = next->slots[i];
      if (!slot.holder) {
        slot = Slot{hash, holder};
        ++next->size;
        return;
      }
      if (slot.hash == hash && sameKey(slot.holder->definition(), holder->definition())) {
        slot.holder = holder;
        return;
      }
    }
  };
  if (current) {
    next->modules = current->modules;
    // Old entries are entered first, so a new module's holder under the same key overwrites them.
    for (std::size_t i = 0; i <= current->mask; ++i) {
      if (current->slots[i].holder) enter(current->slots[i].hash, current->slots[i].holder);
    }
  }
  for (const auto& module : modules) {
    if (!module) continue;
    next->modules.push_back(module);
    for (const auto& holder : module->holders()) {
      const Definition& definition = holder->definition();
      enter(hashOf({definition.providedType(), definition.qualifier()}), holder.get());
    }
  }
  versions_.push_back(std::move(next));
  // Older versions stay in versions_, so a reader still probing one of them never touches freed
  // memory.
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
  if (!registry) return nullptr;
  const std::size_t hash = hashOf(key);
  for (std::size_t i = hash & registry->mask;; i = (i + 1) & registry->mask) {
    const Slot& slot = registry->slots[i];
    // A free slot ends the search as a miss; the half-full rule guarantees that one exists.
    if (!slot.holder) return nullptr;
    if (slot.hash != hash) continue;
    const Definition& definition = slot.holder->definition();
    const Qualifier& qualifier = definition.qualifier();
    if (definition.providedType() == key.type && qualifier.has_value() == key.qualifier.has_value() &&
        (!qualifier || *qualifier == *key.qualifier)) {
      return slot.holder;
    }
  }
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
  const Registry* registry = registry_.load(std::memory_order_acquire);
  return registry ? registry->size : 0;
}

}  // namespace corvanta

#pragma once
// One definition's object: a slot, empty until the first look-up builds it, and a re-entrant
// lock of its own taken by every look-up until then. Building runs inside the lock, so threads
// asking at once receive the one object, and a failed creation leaves the slot empty for the
// next try. Once built, the object is published and later look-ups read it without the lock.
#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

#include "corvanta/core/di/definition.h"

namespace corvanta {

class SingletonHolder {
 public:
  explicit SingletonHolder(Definition definition) : definition_(std::move(definition)) {}
  SingletonHolder(const SingletonHolder&) = delete;
  SingletonHolder& operator=(const SingletonHolder&) = delete;

  const Definition& definition() const noexcept { return definition_; }

  // The object, built on this thread when the slot is empty. Ordinary failures of the creation
  // function come out as InstanceCreationException naming this definition; fatal kinds and
  // out-of-memory pass unchanged.
  std::shared_ptr<void> get(Scope& scope);

  bool isCreated();

 private:
  std::shared_ptr<void> create(Scope& scope);
  // Fills the stripes from the slot and marks the object built; on failure (out of memory) the
  // object stays in the slot and look-ups keep taking the locked path.
  void publish() noexcept;

  const Definition definition_;
  std::recursive_mutex mutex_;
  // Written once, under the lock, before `built_` is set; never changed after.
  std::shared_ptr<void> slot_;
  // Every copy of one shared_ptr counts on one shared counter, which threads looking up at once
  // would fight over; so the built object is also handed out through a few stripes, each an
  // alias with a counter of its own, and each thread takes the stripe it was assigned.
  // They are made when the object is built: a holder that is never asked for stays small, which
  // keeps the container's start to fewer fresh memory pages.
  static constexpr std::size_t kStripes = 16;
  std::unique_ptr<std::array<std::shared_ptr<void>, kStripes>> stripes_;
  std::atomic<bool> built_{false};
  // Set while this thread runs the creation function: asking for the object again from inside
  // it is a cycle, which would otherwise recurse until the stack runs out.
  bool creating_ = false;
};

}  // namespace corvanta

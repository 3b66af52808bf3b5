#include "corvanta/core/di/singleton_holder.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <optional>
#include <string>

#include "corvanta/core/di/container_errors.h"

namespace corvanta {

namespace {

// The stripe of the calling thread: threads are dealt stripes in turn.
std::size_t stripeOfThisThread(std::size_t stripes) noexcept {
  static std::atomic<std::size_t> next{0};
  thread_local const std::size_t dealt = next.fetch_add(1, std::memory_order_relaxed);
  return dealt % stripes;
}

// Holds one counted reference to the object on a cache line of its own.
struct alignas(64) StripeOwner {
  std::shared_ptr<void> object;
};

}  // namespace

std::shared_ptr<void> SingletonHolder::get(Scope& scope) {
  if (built_.load(std::memory_order_acquire)) return (*stripes_)[stripeOfThisThread(kStripes)];
  std::lock_guard lock(mutex_);
  if (!slot_) {
    slot_ = create(scope);
    publish();
  }
  return slot_;
}

void SingletonHolder::publish() noexcept {
  try {
    auto stripes = std::make_unique<std::array<std::shared_ptr<void>, kStripes>>();
    for (auto& stripe : *stripes) {
      auto owner = std::make_shared<StripeOwner>(StripeOwner{slot_});
      stripe = std::shared_ptr<void>(owner, slot_.get());
    }
    stripes_ = std::move(stripes);
    built_.store(true, std::memory_order_release);
  } catch (const std::bad_alloc&) {
    // Look-ups stay on the locked path, which hands out the slot itself.
  }
}

bool SingletonHolder::isCreated() {
  if (built_.load(std::memory_order_acquire)) return true;
  std::lock_guard lock(mutex_);
  return slot_ != nullptr;
}

std::shared_ptr<void> SingletonHolder::create(Scope& scope) {
  const auto failedText = [this] { return "Could not create instance for " + definition_.toString(); };
  try {
    if (creating_) {
      throw IllegalStateException(std::optional<std::string>(
          "Cyclic dependency: " + definition_.toString() + " is asked for while it is being created"));
    }
    creating_ = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{creating_};
    auto object = definition_.create(scope);
    if (!object) {
      throw IllegalStateException(std::optional<std::string>("The creation function answered no object"));
    }
    return object;
  } catch (const Exception&) {
    throw InstanceCreationException(std::optional<std::string>(failedText()), std::current_exception());
  } catch (const Throwable&) {
    throw;  // fatal kinds are not the container's to wrap
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    throw InstanceCreationException(std::optional<std::string>(failedText()), currentError());
  }
}

}  // namespace corvanta

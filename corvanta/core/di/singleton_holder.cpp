#include "corvanta/core/di/singleton_holder.h"

#include <new>
#include <optional>
#include <string>

#include "corvanta/core/di/container_errors.h"

namespace corvanta {

std::shared_ptr<void> SingletonHolder::get(Scope& scope) {
  if (built_.load(std::memory_order_acquire)) return slot_;
  std::lock_guard lock(mutex_);
  if (!slot_) {
    slot_ = create(scope);
    built_.store(true, std::memory_order_release);
  }
  return slot_;
}

bool SingletonHolder::isCreated() { return built_.load(std::memory_order_acquire); }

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

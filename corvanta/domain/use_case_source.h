#pragma once
// The two fields every use case holds: what it calls (a repository or the settings store) and
// the dispatcher its work runs on. Both are set once and never change.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/error/throwable.h"

namespace corvanta {

template <class Source>
class UseCaseSource {
 public:
  const std::shared_ptr<Dispatcher>& dispatcher() const noexcept { return dispatcher_; }

 protected:
  UseCaseSource(std::shared_ptr<Source> source, std::shared_ptr<Dispatcher> dispatcher,
                const char* sourceName)
      : source_(required(std::move(source), sourceName)),
        dispatcher_(required(std::move(dispatcher), "dispatcher")) {}
  ~UseCaseSource() = default;

  const std::shared_ptr<Source>& source() const noexcept { return source_; }

 private:
  template <class T>
  static std::shared_ptr<T> required(std::shared_ptr<T> value, const char* name) {
    if (!value)
      throw IllegalArgumentException(std::optional<std::string>(std::string(name) + " must not be null"));
    return value;
  }

  std::shared_ptr<Source> source_;
  std::shared_ptr<Dispatcher> dispatcher_;
};

}  // namespace corvanta

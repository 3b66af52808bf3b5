#pragma once
// FlowCollector<T>: the receiving end that a flow's producer emits into. emit is a suspending
// call: the producer goes on only when the collector has taken the value, which is what gives a
// flow its natural back-pressure.
#include <functional>
#include <memory>
#include <utility>

#include "corvanta/core/coroutines/task.h"

namespace corvanta {

template <class T>
class FlowCollector {
 public:
  using EmitFunction = std::function<Task<void>(T)>;

  explicit FlowCollector(EmitFunction emit) : emit_(std::make_shared<EmitFunction>(std::move(emit))) {}

  // Hands `value` downstream; completes when downstream has taken it.
  Task<void> emit(T value) const { return (*emit_)(std::move(value)); }

 private:
  // Shared so that copies of a collector are cheap.
  std::shared_ptr<EmitFunction> emit_;
};

}  // namespace corvanta

#pragma once
// The definition every use case shares: its repository or store first, then the "io"
// dispatcher, looked up in that order.
#include <memory>
#include <utility>

#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/core/di/dispatcher_type.h"
#include "corvanta/core/di/module.h"
#include "corvanta/core/di/scope.h"

namespace corvanta {

template <class UseCase, class Source>
Module& singleUseCase(Module& module) {
  return module.single<UseCase>([](Scope& scope) {
    auto source = scope.get<Source>();
    auto dispatcher = scope.get<Dispatcher>(qualifierOf(DispatcherType::IO));
    return std::make_shared<UseCase>(std::move(source), std::move(dispatcher));
  });
}

}  // namespace corvanta

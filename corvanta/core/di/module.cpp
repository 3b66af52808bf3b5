#include "corvanta/core/di/module.h"

namespace corvanta {

Module& Module::add(std::type_index type, Qualifier qualifier, Definition::Create create) {
  holders_.push_back(std::make_shared<SingletonHolder>(Definition(type, std::move(qualifier), std::move(create))));
  return *this;
}

}  // namespace corvanta

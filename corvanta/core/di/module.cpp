#include "corvanta/core/di/module.h"

namespace corvanta {

Module& Module::add(std::type_index type, Qualifier qualifier, Definition::Create create) {
  // Room for a whole module of the library's size at once: declaring one allocates its list once.
  if (holders_.empty()) holders_.reserve(16);
  holders_.push_back(std::make_shared<SingletonHolder>(Definition(type, std::move(qualifier), std::move(create))));
  return *this;
}

}  // namespace corvanta

/*
 * Text forms of definitions for error messages, built from demangled type names.
 */
#include "corvanta/core/di/definition.h"

#include <cxxabi.h>

#include <cstdlib>

namespace corvanta {

std::string typeNameOf(std::type_index type) {
  int status = 0;
  // The demangler answers a malloc'd buffer, which std::free releases; when demangling fails, the
  // raw typeid name is used instead.
  std::unique_ptr<char, void (*)(void*)> out(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(type.name());
}

std::string Definition::toString() const {
  std::string text = "[Singleton: '" + typeNameOf(providedType_) + "'";
  if (qualifier_) text += ", qualifier: '" + *qualifier_ + "'";
  return text + "]";
}

}  // namespace corvanta

/*
 * Maps each dispatcher kind to its display name and to the qualifier its definition is registered
 * under.
 */
#include "corvanta/core/di/dispatcher_type.h"

namespace corvanta {

std::string_view nameOf(DispatcherType type) noexcept {
  switch (type) {
    case DispatcherType::IO:
      return "IO";
    case DispatcherType::MAIN:
      return "MAIN";
    case DispatcherType::DEFAULT:
      return "DEFAULT";
  }
  // Reached only for a value outside the three enumerators, which is treated as IO.
  return "IO";
}

std::string qualifierOf(DispatcherType type) {
  switch (type) {
    case DispatcherType::IO:
      return "io";
    case DispatcherType::MAIN:
      return "main";
    case DispatcherType::DEFAULT:
      return "default";
  }
  // Same fallback as nameOf.
  return "io";
}

}  // namespace corvanta

#include "corvanta/core/di/dispatcher_type.h"

#include <cctype>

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
  return "IO";
}

std::string qualifierOf(DispatcherType type) {
  std::string text(nameOf(type));
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace corvanta

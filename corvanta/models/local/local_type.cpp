/*
 * Finds the account-type entry whose stored name matches exactly, checking the entries in order,
 * and throws when none matches.
 */
#include "corvanta/models/local/local_type.h"

#include <string>

#include "corvanta/core/error/throwable.h"

namespace corvanta {

LocalType LocalType::valueOf(std::string_view name) {
  for (const LocalType& entry : entries()) {
    if (entry.name() == name) return entry;
  }
  throw IllegalArgumentException("Invalid enum value name: " + std::string(name));
}

}  // namespace corvanta

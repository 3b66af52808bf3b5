/*
 * Runs the nested validators first, then asks each rule in order and raises the first invalid one
 * as its own type.
 */
#include "corvanta/ui/validators/validator.h"

namespace corvanta {

void validator(std::span<const UiError* const> errors, std::span<const UiErrorValidator* const> validators) {
  for (const UiErrorValidator* nested : validators) nested->validate();
  for (const UiError* error : errors) {
    if (!error->isValid()) error->raise();
  }
}

}  // namespace corvanta

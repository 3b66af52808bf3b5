#pragma once
// The runner that every validator calls.
#include <span>

#include "corvanta/ui/error/ui_error.h"
#include "corvanta/ui/validators/ui_error_validator.h"

namespace corvanta {

// Runs the nested validators in order (an error one of them throws ends the run unchanged), then
// asks each error in order whether it is valid and throws the first that is not; the errors after
// it are not asked.
void validator(std::span<const UiError* const> errors,
               std::span<const UiErrorValidator* const> validators = {});

}  // namespace corvanta

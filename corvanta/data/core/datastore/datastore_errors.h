#pragma once
// Error kinds of the preferences store.
#include "corvanta/core/error/throwable.h"

namespace corvanta {

// The preferences file exists but does not hold valid content.
CORVANTA_DECLARE_ERROR_KIND(CorruptionException, IOException);
// The bytes are not a valid encoding of the file's message.
CORVANTA_DECLARE_ERROR_KIND(InvalidProtocolBufferException, IOException);

}  // namespace corvanta

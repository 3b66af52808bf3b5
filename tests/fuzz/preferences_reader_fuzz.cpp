// The preferences file reader on arbitrary bytes: it either reads a content or reports a
// corruption error, never anything else, and what it reads survives being written and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "corvanta/data/core/datastore/datastore_errors.h"
#include "corvanta/data/core/datastore/preferences_serializer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  corvanta::Preferences content;
  try {
    content = corvanta::decodePreferences(bytes);
  } catch (const corvanta::CorruptionException&) {
    return 0;
  }
  const corvanta::Preferences again = corvanta::decodePreferences(corvanta::encodePreferences(content));
  if (!(again == content)) std::abort();
  return 0;
}

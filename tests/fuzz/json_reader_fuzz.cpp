// The JSON reader on arbitrary bytes, as the backend's answers and error bodies are read: every
// input either decodes or ends in the codec's own error (anything else escapes and is reported),
// and whatever decodes writes out and reads back as the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "corvanta/data/core/json/json.h"
#include "corvanta/models/error/error_response.h"
#include "corvanta/models/remote/user/user_response.h"

namespace {

using corvanta::json::Json;
using corvanta::json::JsonConfiguration;
using corvanta::json::SerializationException;

template <class T>
void check(const Json& codec, std::string_view input) {
  std::optional<T> value;
  try {
    value.emplace(codec.decode<T>(input));
  } catch (const SerializationException&) {
    return;
  }
  for (const Json* writer : {&codec, &corvanta::json::sdkJson()}) {
    const std::string text = writer->encode(*value);
    if (!(writer->decode<T>(text) == *value)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Json strict{JsonConfiguration{}};
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const Json* codec : {&corvanta::json::sdkJson(), &strict}) {
    check<corvanta::UserResponse>(*codec, input);
    check<corvanta::ErrorResponse>(*codec, input);
    check<corvanta::User>(*codec, input);
  }
  return 0;
}

#pragma once

namespace corvanta::json {

// The codec's switches. A default-constructed configuration is the strict standard one.
struct JsonConfiguration {
  // Reading: a key that the record does not declare is skipped with its whole value (else an error).
  bool ignoreUnknownKeys = false;
  // Reading: keys and string values may come without quotes. Booleans and numbers are accepted
  // quoted whatever this says.
  bool isLenient = false;
  // Reading: for an optional field only, a null where the type has no null, or a text that names
  // no entry of an enumeration, reads as if the key were missing.
  bool coerceInputValues = false;
  // Reading and writing: NaN, Infinity and -Infinity as bare literals.
  bool allowSpecialFloatingPointValues = false;
  // Writing: one member per line, 4 blanks per level.
  bool prettyPrint = false;
  // Writing: optional fields equal to their default are written too.
  bool encodeDefaults = false;
};

}  // namespace corvanta::json

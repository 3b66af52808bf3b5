#pragma once
// The preferences file format: one protobuf message PreferenceMap
//   message PreferenceMap { map<string, PreferenceValue> preferences = 1; }
//   message PreferenceValue { bool boolean = 1; float float = 2; int32 integer = 3; int64 long = 4;
//                             string string = 5; PreferenceStringSet stringSet = 6;
//                             double double = 7; bytes bytes = 8; }
//   message PreferenceStringSet { repeated string strings = 1; }
// written with nothing before or after it. Encoded by hand so the bytes are exactly these and
// the reader can be stricter than a general decoder (a boolean must be 0 or 1).
#include <string>
#include <string_view>

#include "corvanta/data/core/datastore/preferences.h"

namespace corvanta {

// The file's bytes for `content`: one map entry per value, in the content's order.
std::string encodePreferences(const Preferences& content);

// Reads the file's bytes. Bytes that do not decode fail with CorruptionException "Unable to parse
// preferences proto." carrying the InvalidProtocolBufferException; an entry without a value
// fails with CorruptionException "Value case is null.".
Preferences decodePreferences(std::string_view bytes);

}  // namespace corvanta

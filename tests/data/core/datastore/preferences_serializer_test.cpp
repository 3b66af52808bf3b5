/*
 * Tests encodePreferences and decodePreferences, which turn a Preferences map into protobuf wire
 * bytes and back. Fixed byte expectations pin the exact encoding of a few entries. ProtobufPeer, a
 * real protobuf decoder and encoder built from the same schema, confirms for every value kind that
 * protobuf reads the store's bytes the same way, and that the store reads protobuf's. Further
 * tests cover field order, unknown fields, repeated keys and values carrying several fields. They
 * also cover damaged input, reported as CorruptionException with either a parse cause or a
 * null-value message, and equality of Preferences.
 */
#include "corvanta/data/core/datastore/preferences_serializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "corvanta/data/core/datastore/datastore_errors.h"
#include "data/core/datastore/protobuf_peer.h"

namespace corvanta {
namespace {

using namespace std::string_literals;

// Renders bytes as upper-case two-digit hex pairs separated by single spaces, high nibble first;
// e.g. the byte 255 becomes "FF", and empty input gives an empty string. Reading each byte as
// unsigned char keeps bytes above 127 from shifting or indexing with a negative value.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Builds an immutable single-entry Preferences by filling a MutablePreferences and snapshotting
// it; most expectations compare against this.
Preferences one(const std::string& key, PreferenceValue value) {
  MutablePreferences p;
  p.setValue(key, std::move(value));
  return p.toPreferences();
}

TEST(PreferencesSerializerTest, WritesTheDocumentedEntryBytes) {
  EXPECT_EQ(encodePreferences(one("isFirstTime", false)),
            "\x0A\x11\x0A\x0BisFirstTime\x12\x02\x08\x00"s);
  EXPECT_EQ(encodePreferences(one("type", "REGULAR")), "\x0A\x11\x0A\x04type\x12\x09\x2A\x07REGULAR"s);
  // An empty map encodes to zero bytes, not to an empty message header.
  EXPECT_EQ(encodePreferences(Preferences()), "");
  // A negative integer is sign-extended: a ten-byte varint.
  EXPECT_EQ(hex(encodePreferences(one("i", std::int32_t{-1}))),
            "0A 10 0A 01 69 12 0B 18 FF FF FF FF FF FF FF FF FF 01");
}

struct RoundTripCase {
  const char* name;
  PreferenceValue value;
  const char* protobufText;  // how protobuf itself prints the encoded entry's value
};

class PreferencesRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(PreferencesRoundTripTest, EveryKindRoundTripsAndProtobufAgrees) {
  // Every case stores its value under the key "k", so the peer's printed text below differs
  // between cases only in the value part.
  const Preferences content = one("k", GetParam().value);
  const std::string bytes = encodePreferences(content);
  // The store must read back exactly what it wrote, before protobuf is consulted at all.
  EXPECT_EQ(decodePreferences(bytes), content);

  // The peer gives an independent opinion: a wrong field number or wire type would still
  // round-trip through the store's own pair, but would print a different field here.
  testing::ProtobufPeer peer;
  EXPECT_EQ(peer.decodeToText(bytes), std::string("preferences { key: \"k\" value { ") + GetParam().protobufText + " } } ");
  // And protobuf's own encoding of the same message reads back the same.
  EXPECT_EQ(decodePreferences(peer.encodeFromText(peer.decodeToText(bytes))), content);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PreferencesRoundTripTest,
    ::testing::Values(
        RoundTripCase{"BooleanTrue", true, "boolean: true"},
        RoundTripCase{"Float", 1.5f, "float: 1.5"},
        RoundTripCase{"Double", -2.25, "double: -2.25"},
        RoundTripCase{"Integer", std::int32_t{-7}, "integer: -7"},
        RoundTripCase{"IntegerMax", std::numeric_limits<std::int32_t>::max(), "integer: 2147483647"},
        RoundTripCase{"Long", std::numeric_limits<std::int64_t>::min(), "long: -9223372036854775808"},
        RoundTripCase{"String", "h\xC3\xA9llo", "string: \"h\\303\\251llo\""},
        RoundTripCase{"EmptyString", "", "string: \"\""},
        RoundTripCase{"StringSet", PreferenceStringSet{"a", "b"}, "stringSet { strings: \"a\" strings: \"b\" }"},
        RoundTripCase{"Bytes", PreferenceBytes{0, 255}, "bytes: \"\\000\\377\""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PreferencesSerializerTest, ReadsWhatProtobufWritesInAnyOrderAndSkipsUnknownFields) {
  testing::ProtobufPeer peer;
  std::string bytes = peer.encodeFromText(
      R"(preferences { key: "type" value { string: "PREMIUM" } }
         preferences { key: "isFirstTime" value { boolean: false } }
         preferences { key: "token" value { string: "abc" } })");
  // An unknown field of the map (number 9, varint 5) and one inside a value (number 15, 4 bytes).
  bytes += "\x48\x05"s;
  // Protobuf messages may be concatenated, so this appended entry for "x" counts as a fourth key
  // alongside the three parsed above.
  bytes += "\x0A\x10\x0A\x01x\x12\x0B\x7D\x01\x02\x03\x04\x2A\x04text"s;
  const Preferences read = decodePreferences(bytes);
  // Four entries means both unknown fields were skipped without error and without adding keys.
  EXPECT_EQ(read.size(), 4u);
  EXPECT_EQ(read.get(stringKey("type")), "PREMIUM");
  EXPECT_EQ(read.get(booleanKey("isFirstTime")), false);
  EXPECT_EQ(read.get(stringKey("token")), "abc");
  EXPECT_EQ(read.get(stringKey("x")), "text");
}

TEST(PreferencesSerializerTest, FirstPresentFieldDecidesTheKindAndRepeatedKeysKeepTheLast) {
  // A value carrying a string (5) and then a boolean (1): the boolean wins.
  const std::string mixed = "\x0A\x0C\x0A\x01k\x12\x07\x2A\x01s\x08\x01\x20\x03"s;
  // The decoded kind is boolean even though a string field appears earlier in the same value.
  EXPECT_EQ(decodePreferences(mixed), one("k", true));
  // Two single-entry encodings concatenated give the same key twice; the decoder keeps the later
  // value.
  const std::string repeated = encodePreferences(one("k", "first")) + encodePreferences(one("k", "second"));
  EXPECT_EQ(decodePreferences(repeated), one("k", "second"));
}

struct DamagedCase {
  const char* name;
  std::string bytes;
  const char* message;  // of the CorruptionException
};

class DamagedPreferencesTest : public ::testing::TestWithParam<DamagedCase> {};

// Each damaged input must raise CorruptionException; returning normally reaches FAIL.
TEST_P(DamagedPreferencesTest, IsReportedAsCorruption) {
  try {
    decodePreferences(GetParam().bytes);
    FAIL() << "expected a corruption error";
  } catch (const CorruptionException& e) {
    EXPECT_EQ(e.message(), GetParam().message);
    // The expected message tells the two kinds apart. A wire-level failure carries an
    // InvalidProtocolBufferException as cause, while an entry that parses but whose value sets no
    // field has no cause.
    if (std::string(GetParam().message) == "Unable to parse preferences proto.") {
      EXPECT_TRUE(isErrorOf<InvalidProtocolBufferException>(e.cause()));
    } else {
      EXPECT_EQ(e.cause(), nullptr);
    }
  }
}

// All cases except EmptyValue and NoValueField are expected to fail while parsing. Those two parse
// fine but leave the value with nothing set.
INSTANTIATE_TEST_SUITE_P(
    Damaged, DamagedPreferencesTest,
    ::testing::Values(
        DamagedCase{"Truncated", "\x0A\x11\x0A\x0BisFirstTime\x12\x02\x08"s, "Unable to parse preferences proto."},
        DamagedCase{"LengthPastEnd", "\x0A\x7F\x0A"s, "Unable to parse preferences proto."},
        DamagedCase{"BooleanTwo", "\x0A\x07\x0A\x01k\x12\x02\x08\x02"s, "Unable to parse preferences proto."},
        DamagedCase{"EntryAsVarint", "\x08\x01"s, "Unable to parse preferences proto."},
        DamagedCase{"StringAsVarint", "\x0A\x07\x0A\x01k\x12\x02\x28\x01"s, "Unable to parse preferences proto."},
        DamagedCase{"ElevenByteVarint", "\x48\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01"s,
                    "Unable to parse preferences proto."},
        DamagedCase{"WireTypeSeven", "\x0F"s, "Unable to parse preferences proto."},
        DamagedCase{"FieldZero", "\x00\x00"s, "Unable to parse preferences proto."},
        DamagedCase{"RandomBytes", "\xDE\xAD\xBE\xEF\x13\x37"s, "Unable to parse preferences proto."},
        DamagedCase{"EmptyValue", "\x0A\x05\x0A\x01k\x12\x00"s, "Value case is null."},
        DamagedCase{"NoValueField", "\x0A\x03\x0A\x01k"s, "Value case is null."}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PreferencesSerializerTest, ProtobufAcceptsWhatTheStoreRefusesOnlyForTheBooleanRule) {
  // protobuf reads any varint as a boolean; this reader holds to 0 and 1.
  testing::ProtobufPeer peer;
  // These are the same bytes as the BooleanTwo damage case, which protobuf accepts as true; so the
  // 0-or-1 rule belongs to the store alone.
  EXPECT_EQ(peer.decodeToText("\x0A\x07\x0A\x01k\x12\x02\x08\x02"s), "preferences { key: \"k\" value { boolean: true } } ");
  // The Truncated case's bytes, by contrast, are refused by protobuf too.
  EXPECT_EQ(peer.decodeToText("\x0A\x11\x0A\x0BisFirstTime\x12\x02\x08"s), "<invalid>");
}

TEST(PreferencesTest, EqualityIsMapEqualityAndKeysAreNames) {
  MutablePreferences a;
  a.set(booleanKey("x"), true);
  a.set(stringKey("y"), std::string("v"));
  MutablePreferences b;
  b.set(stringKey("y"), std::string("v"));
  b.set(booleanKey("x"), true);
  // a and b were filled in opposite orders, yet their snapshots are equal, so entry order does not
  // take part in equality.
  EXPECT_EQ(a.toPreferences(), b.toPreferences());
  // Keys match by name alone, so a string key named x replaces the boolean x instead of adding a
  // third entry.
  b.set(stringKey("x"), std::string("true"));  // same key name, other kind: replaces
  EXPECT_EQ(b.size(), 2u);
  EXPECT_NE(a.toPreferences(), b.toPreferences());
  // Reading x as a boolean now finds a string value and throws IllegalStateException.
  EXPECT_THROW(b.toPreferences().get(booleanKey("x")), IllegalStateException);
  // Two NaN values compare equal here, unlike NaN under ==, so value equality is not plain
  // floating-point comparison.
  EXPECT_EQ(one("n", std::nan("")), one("n", std::nan("")));
}

}  // namespace
}  // namespace corvanta

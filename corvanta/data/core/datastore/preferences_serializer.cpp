/*
 * Converts Preferences to and from protobuf wire bytes without a general protobuf library.
 * Encoding wraps each entry in a field-1 message that holds the key as field 1 and the encoded
 * value as field 2; the value's field number follows its variant alternative. Decoding gives each
 * nested message (map, entry, value, string set) its own Reader over a slice of the input. Fields
 * collect in a DecodedValue, and put() then picks one kind. Malformed input throws
 * InvalidProtocolBufferException, which decodePreferences wraps in a CorruptionException.
 */
#include "corvanta/data/core/datastore/preferences_serializer.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "corvanta/data/core/datastore/datastore_errors.h"

namespace corvanta {
namespace {

// Protobuf wire type numbers; a tag is the field number shifted left by three, or'd with one of
// these.
enum WireType : std::uint32_t { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2, kStartGroup = 3, kEndGroup = 4, kFixed32 = 5 };

// ---- writing ------------------------------------------------------------------------------

void putVarint(std::string& out, std::uint64_t v) {
  // Seven bits per byte, lowest bits first, with the high bit marking that more bytes follow: 300
  // becomes 0xAC 0x02.
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

// For example, field 5 with length-delimited type gives (5 << 3) | 2 = 42, the single byte 0x2A.
void putTag(std::string& out, std::uint32_t field, WireType type) { putVarint(out, (field << 3) | type); }

void putBytes(std::string& out, std::uint32_t field, std::string_view bytes) {
  putTag(out, field, kLengthDelimited);
  putVarint(out, bytes.size());
  out.append(bytes);
}

template <class U>
void putFixed(std::string& out, U bits) {
  // Little-endian: the float 1.0f, whose bits are 0x3F800000, is written as 00 00 80 3F.
  for (std::size_t i = 0; i < sizeof(U); ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}

std::string encodeValue(const PreferenceValue& value) {
  std::string out;
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, bool>) {
          putTag(out, 1, kVarint);
          // false is still written as an explicit 0, so the field is present and the reader finds
          // a boolean rather than an empty value.
          putVarint(out, v ? 1 : 0);
        } else if constexpr (std::is_same_v<V, float>) {
          putTag(out, 2, kFixed32);
          putFixed(out, std::bit_cast<std::uint32_t>(v));
        } else if constexpr (std::is_same_v<V, std::int32_t>) {
          putTag(out, 3, kVarint);
          // Sign extension makes -1 take ten bytes (nine 0xFF, then 0x01); on reading, the 32-bit
          // truncation turns this back into -1.
          putVarint(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));  // sign-extended
        } else if constexpr (std::is_same_v<V, std::int64_t>) {
          putTag(out, 4, kVarint);
          putVarint(out, static_cast<std::uint64_t>(v));
        } else if constexpr (std::is_same_v<V, std::string>) {
          putBytes(out, 5, v);
        } else if constexpr (std::is_same_v<V, PreferenceStringSet>) {
          std::string set;
          // std::set iterates in sorted order, and each string becomes its own field 1 inside the
          // nested message.
          for (const auto& s : v) putBytes(set, 1, s);
          putBytes(out, 6, set);
        } else if constexpr (std::is_same_v<V, double>) {
          putTag(out, 7, kFixed64);
          putFixed(out, std::bit_cast<std::uint64_t>(v));
        } else {
          // The only alternative left is PreferenceBytes, which is written as its raw bytes.
          putBytes(out, 8, std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
        }
      },
      value.variant());
  return out;
}

// ---- reading ------------------------------------------------------------------------------

[[noreturn]] void malformed(const char* what) {
  throw InvalidProtocolBufferException(std::optional<std::string>(what));
}

// A cursor over borrowed bytes; the views it returns point into the caller's buffer, so that
// buffer must outlive them.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : data_(bytes) {}

  bool atEnd() const noexcept { return pos_ >= data_.size(); }

  std::uint64_t varint() {
    std::uint64_t result = 0;
    for (int i = 0; i < 10; ++i) {
      if (atEnd()) malformed("The input ended in the middle of a field.");
      const auto byte = static_cast<std::uint8_t>(data_[pos_++]);
      // The tenth byte carries only bit 63 of the value, so any byte above 1 there would not fit
      // in 64 bits.
      if (i == 9 && byte > 1) malformed("Malformed varint.");
      result |= static_cast<std::uint64_t>(byte & 0x7f) << (7 * i);
      if ((byte & 0x80) == 0) return result;
    }
    // Reached when ten bytes all have the continuation bit set.
    malformed("Malformed varint.");
  }

  // Field number and wire type of the next field.
  std::pair<std::uint32_t, std::uint32_t> tag() {
    const std::uint64_t t = varint();
    // Field number 0 and tags wider than 32 bits are rejected before the tag is split.
    if (t > 0xffffffffu || (t >> 3) == 0) malformed("Invalid tag (zero or out of range).");
    const auto wire = static_cast<std::uint32_t>(t & 7);
    if (wire > kFixed32) malformed("Invalid wire type.");
    return {static_cast<std::uint32_t>(t >> 3), wire};
  }

  std::string_view take(std::uint64_t n) {
    // Compares n with the bytes left instead of adding n to pos_, so a huge length cannot wrap the
    // position around.
    if (n > data_.size() - pos_) malformed("The input ended in the middle of a field, or a length is negative.");
    auto out = data_.substr(pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return out;
  }
  std::string_view lengthDelimited() { return take(varint()); }

  template <class U>
  U fixed() {
    auto bytes = take(sizeof(U));
    U bits = 0;
    // Assembles the value from little-endian bytes, the inverse of putFixed.
    for (std::size_t i = 0; i < sizeof(U); ++i) bits |= static_cast<U>(static_cast<std::uint8_t>(bytes[i])) << (8 * i);
    return bits;
  }

  // Skips a field this reader does not know.
  void skip(std::uint32_t field, std::uint32_t wire) {
    switch (wire) {
      case kVarint: varint(); return;
      case kFixed64: take(8); return;
      case kLengthDelimited: lengthDelimited(); return;
      case kFixed32: take(4); return;
      // A group is skipped field by field, recursing into nested groups, until an end-group tag
      // with the same field number appears.
      case kStartGroup:
        for (;;) {
          if (atEnd()) malformed("The input ended inside a group.");
          auto [f, w] = tag();
          if (w == kEndGroup) {
            if (f != field) malformed("Mismatched end-group tag.");
            return;
          }
          skip(f, w);
        }
      // Only wire type 4 gets here, because tag() already rejected types above 5; an end-group
      // outside a group is malformed.
      default: malformed("Unexpected end-group tag.");
    }
  }

  void expect(std::uint32_t wire, std::uint32_t expected) const {
    if (wire != expected) malformed("A field has the wrong wire type.");
  }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

// Every field the value message carried; the last occurrence of each wins, sets accumulate.
struct DecodedValue {
  std::optional<bool> boolean;
  std::optional<float> floatValue;
  std::optional<std::int32_t> integer;
  std::optional<std::int64_t> longValue;
  std::optional<std::string> string;
  std::optional<PreferenceStringSet> stringSet;
  std::optional<double> doubleValue;
  std::optional<PreferenceBytes> bytes;
};

void decodeStringSet(std::string_view bytes, PreferenceStringSet& out) {
  Reader r(bytes);
  while (!r.atEnd()) {
    auto [field, wire] = r.tag();
    if (field == 1) {
      r.expect(wire, kLengthDelimited);
      out.emplace(r.lengthDelimited());
    } else {
      r.skip(field, wire);
    }
  }
}

void decodeValue(std::string_view bytes, DecodedValue& v) {
  Reader r(bytes);
  while (!r.atEnd()) {
    auto [field, wire] = r.tag();
    switch (field) {
      case 1: {
        r.expect(wire, kVarint);
        const std::uint64_t b = r.varint();
        // Stricter than a general decoder, where 2 or more would read as true.
        if (b > 1) malformed("A boolean field holds a value other than 0 or 1.");
        v.boolean = b == 1;
        break;
      }
      case 2: r.expect(wire, kFixed32); v.floatValue = std::bit_cast<float>(r.fixed<std::uint32_t>()); break;
      // Keeps the low 32 bits, which matches the sign-extended form that encodeValue writes.
      case 3: r.expect(wire, kVarint); v.integer = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.varint())); break;
      case 4: r.expect(wire, kVarint); v.longValue = static_cast<std::int64_t>(r.varint()); break;
      case 5: r.expect(wire, kLengthDelimited); v.string = std::string(r.lengthDelimited()); break;
      case 6:
        r.expect(wire, kLengthDelimited);
        // The set is created even for an empty nested message, so an empty set reads back as an
        // empty set and not as a missing value.
        if (!v.stringSet) v.stringSet.emplace();
        decodeStringSet(r.lengthDelimited(), *v.stringSet);  // repeated occurrences merge
        break;
      case 7: r.expect(wire, kFixed64); v.doubleValue = std::bit_cast<double>(r.fixed<std::uint64_t>()); break;
      case 8: {
        r.expect(wire, kLengthDelimited);
        auto b = r.lengthDelimited();
        v.bytes = PreferenceBytes(b.begin(), b.end());
        break;
      }
      default: r.skip(field, wire);
    }
  }
}

// Puts the value under `key`; its kind is the first field present in this order. False when
// the value has no field at all.
bool put(MutablePreferences& out, const std::string& key, DecodedValue& v) {
  // A value message that carries both field 2 and field 5 therefore becomes a float.
  if (v.boolean) out.setValue(key, *v.boolean);
  else if (v.floatValue) out.setValue(key, *v.floatValue);
  else if (v.doubleValue) out.setValue(key, *v.doubleValue);
  else if (v.integer) out.setValue(key, *v.integer);
  else if (v.longValue) out.setValue(key, *v.longValue);
  else if (v.string) out.setValue(key, std::move(*v.string));
  else if (v.stringSet) out.setValue(key, std::move(*v.stringSet));
  else if (v.bytes) out.setValue(key, std::move(*v.bytes));
  else return false;
  return true;
}

struct DecodedEntry {
  std::string key;
  DecodedValue value;
};

DecodedEntry decodeEntry(std::string_view bytes) {
  DecodedEntry entry;
  Reader r(bytes);
  while (!r.atEnd()) {
    auto [field, wire] = r.tag();
    if (field == 1) {
      r.expect(wire, kLengthDelimited);
      // An entry with no key field keeps the default empty name.
      entry.key = std::string(r.lengthDelimited());
    } else if (field == 2) {
      r.expect(wire, kLengthDelimited);
      // A repeated message field merges into what came before.
      decodeValue(r.lengthDelimited(), entry.value);
    } else {
      r.skip(field, wire);
    }
  }
  return entry;
}

std::vector<DecodedEntry> decodeMap(std::string_view bytes) {
  std::vector<DecodedEntry> entries;
  Reader r(bytes);
  while (!r.atEnd()) {
    auto [field, wire] = r.tag();
    if (field == 1) {
      r.expect(wire, kLengthDelimited);
      // Entries stay in file order here; repeated keys are resolved in decodePreferences.
      entries.push_back(decodeEntry(r.lengthDelimited()));
    } else {
      r.skip(field, wire);
    }
  }
  return entries;
}

}  // namespace

std::string encodePreferences(const Preferences& content) {
  std::string out;
  for (const auto& [key, value] : content.entries()) {
    std::string entry;
    putBytes(entry, 1, key);
    putBytes(entry, 2, encodeValue(value));
    putBytes(out, 1, entry);
  }
  return out;
}

Preferences decodePreferences(std::string_view bytes) {
  std::vector<DecodedEntry> entries;
  try {
    entries = decodeMap(bytes);
  } catch (const InvalidProtocolBufferException&) {
    // The parse error is attached as the nested cause.
    throw CorruptionException(std::optional<std::string>("Unable to parse preferences proto."), std::current_exception());
  }
  MutablePreferences content;
  for (auto& entry : entries) {
    // A repeated key: the last value wins.
    if (!put(content, entry.key, entry.value)) {
      throw CorruptionException(std::optional<std::string>("Value case is null."));
    }
  }
  // Empty input produces no entries and therefore empty content.
  return content.toPreferences();
}

}  // namespace corvanta

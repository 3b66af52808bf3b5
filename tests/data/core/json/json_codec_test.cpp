// The codec's own rules, on a small record that has every kind of element.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "corvanta/data/core/json/json.h"
#include "corvanta/data/core/json/record_serializer.h"
#include "corvanta/models/remote/user/remote_type.h"

namespace corvanta::json {
namespace {

// A record mixing the element shapes the serializer handles here: a required text with alternative
// names, a required double, an optional int with a default, an optional nullable text and a
// required enumeration.
class Sample {
 public:
  Sample(std::string name, double ratio, std::int32_t level, std::optional<std::string> tag, RemoteType kind)
      : name_(std::move(name)), ratio_(ratio), level_(level), tag_(std::move(tag)), kind_(kind) {}

  const std::string& name() const { return name_; }
  double ratio() const { return ratio_; }
  std::int32_t level() const { return level_; }
  const std::optional<std::string>& tag() const { return tag_; }
  RemoteType kind() const { return kind_; }

  // NaN ratios count as equal so that whole records holding NaN can be compared; every other
  // element uses ==.
  friend bool operator==(const Sample& a, const Sample& b) {
    const bool sameRatio = a.ratio_ == b.ratio_ || (std::isnan(a.ratio_) && std::isnan(b.ratio_));
    return a.name_ == b.name_ && sameRatio && a.level_ == b.level_ && a.tag_ == b.tag_ && a.kind_ == b.kind_;
  }
  // Used by gtest to print a Sample when an expectation fails; an absent tag prints as <absent>,
  // while an empty tag prints as nothing.
  friend std::ostream& operator<<(std::ostream& out, const Sample& s) {
    return out << s.name_ << "/" << s.ratio_ << "/" << s.level_ << "/" << (s.tag_ ? *s.tag_ : "<absent>") << "/"
               << s.kind_.name();
  }

  // Built once on first use, as a function-local static. The concurrency test at the end checks
  // that every thread gets this same instance. Encode writes elements in this order, and decode
  // accepts "Name" and "title" for name; level defaults to 3 and tag to absent.
  static const Serializer<Sample>& serializer() {
    static const auto instance = makeRecordSerializer<Sample>(
        "test.Sample", requiredElement("name", &Sample::name, {"Name", "title"}),
        requiredElement("ratio", &Sample::ratio), optionalElement("level", &Sample::level, std::int32_t{3}),
        optionalElement("tag", &Sample::tag, std::nullopt), requiredElement("kind", &Sample::kind));
    return instance;
  }

 private:
  std::string name_;
  double ratio_;
  std::int32_t level_;
  std::optional<std::string> tag_;
  RemoteType kind_;
};

// A default-constructed configuration is the strict one used below. It refuses unknown keys,
// unquoted text and special floating-point values, and it leaves out elements equal to their
// defaults.
JsonConfiguration standard() { return JsonConfiguration{}; }

// Passes only when decoding throws a SerializationException whose message contains part; a
// successful decode is reported with the decoded value.
void expectDecodingError(const Json& codec, const std::string& input, const std::string& part) {
  try {
    const Sample s = codec.decode<Sample>(input);
    ADD_FAILURE() << "decoded " << input << " as " << s;
  } catch (const SerializationException& e) {
    EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << "input: " << input << "\nmessage: " << e.what();
  }
}

// ratio -2 is an integer literal read into the double, and an explicit null for level or tag falls
// back to that element's default under sdkJson.
TEST(JsonCodecTest, AlternativeNamesAndDefaults) {
  const Json& codec = sdkJson();
  EXPECT_EQ(codec.decode<Sample>(R"({"title":"t","ratio":0.5,"kind":"premium"})"),
            Sample("t", 0.5, 3, std::nullopt, RemoteType::PREMIUM));
  EXPECT_EQ(codec.decode<Sample>(R"({"Name":"t","ratio":-2,"level":null,"tag":null,"kind":"regular"})"),
            Sample("t", -2, 3, std::nullopt, RemoteType::REGULAR));
}

// sdkJson turns a null or unknown value into the default only for optional elements, and kind is
// required, so gold still fails. The strict configuration reads the null for level as a number and
// fails at its first letter.
TEST(JsonCodecTest, CoercionAppliesToOptionalElementsOnly) {
  // A required enumeration with an unknown text fails even with coercion on.
  expectDecodingError(sdkJson(), R"({"name":"t","ratio":1,"kind":"gold"})",
                      "RemoteType does not contain element with name 'gold' at path: $.kind");
  // Without coercion a null for a non-nullable optional element is an error.
  expectDecodingError(Json(standard()), R"({"name":"t","ratio":1,"level":null,"kind":"regular"})",
                      "Unexpected symbol 'n' in numeric literal at path: $.level");
}

TEST(JsonCodecTest, StandardConfigurationIsStrict) {
  const Json codec(standard());
  // An exponent literal is accepted by the strict reader: 1e2 reads as 100.
  EXPECT_EQ(codec.decode<Sample>(R"({"name":"t","ratio":1e2,"kind":"regular"})"),
            Sample("t", 100, 3, std::nullopt, RemoteType::REGULAR));
  expectDecodingError(codec, R"({"name":"t","ratio":1,"kind":"regular","extra":1})",
                      "Encountered an unknown key 'extra' at path: $.extra");
  expectDecodingError(codec, R"({name:"t","ratio":1,"kind":"regular"})", "Expected quotation mark");
  expectDecodingError(codec, R"({"name":t,"ratio":1,"kind":"regular"})", "Expected quotation mark");
  expectDecodingError(codec, R"({"name":"t","ratio":NaN,"kind":"regular"})", "special floating-point value NaN");
  // Booleans and numbers are accepted quoted whatever the configuration.
  EXPECT_EQ(codec.decode<bool>(R"("true")"), true);
  EXPECT_EQ(codec.decode<std::int32_t>(R"("-7")"), -7);
}

// sdkJson reads NaN and the infinities bare or quoted, and writes them as bare words. A whole
// double is written with a fraction, as 2.0. The strict configuration refuses to encode infinity,
// and sdkJson still refuses inf, as well as 1e999, which overflows a double.
TEST(JsonCodecTest, SpecialFloatingPointValuesUnderTheLibraryConfiguration) {
  const Json& codec = sdkJson();
  EXPECT_TRUE(std::isnan(codec.decode<double>("NaN")));
  EXPECT_EQ(codec.decode<double>("Infinity"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(codec.decode<double>(R"("-Infinity")"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(codec.encode(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(codec.encode(-std::numeric_limits<double>::infinity()), "-Infinity");
  EXPECT_EQ(codec.encode(2.0), "2.0");
  EXPECT_EQ(codec.encode(0.1), "0.1");
  EXPECT_THROW(Json(standard()).encode(std::numeric_limits<double>::infinity()), JsonEncodingException);
  expectDecodingError(codec, R"({"name":"t","ratio":inf,"kind":"regular"})", "Failed to parse double for input 'inf'");
  expectDecodingError(codec, R"({"name":"t","ratio":1e999,"kind":"regular"})", "Failed to parse double");
}

// The strict configuration leaves out level 3 and the absent tag, because they equal their
// defaults. encodeDefaults writes them, the absent tag as null. An empty tag differs from the
// nullopt default, so it is always written.
TEST(JsonCodecTest, WritingFollowsTheConfiguration) {
  const Sample sample("t", 1.5, 3, std::nullopt, RemoteType::PREMIUM);
  EXPECT_EQ(Json(standard()).encode(sample), R"({"name":"t","ratio":1.5,"kind":"premium"})");
  JsonConfiguration withDefaults;
  withDefaults.encodeDefaults = true;
  EXPECT_EQ(Json(withDefaults).encode(sample), R"({"name":"t","ratio":1.5,"level":3,"tag":null,"kind":"premium"})");
  EXPECT_EQ(Json(standard()).encode(Sample("t", 1.5, 4, "", RemoteType::REGULAR)),
            R"({"name":"t","ratio":1.5,"level":4,"tag":"","kind":"regular"})");
}

TEST(JsonCodecTest, TextsAreWrittenAsValidEscapedUtf8) {
  const Json codec(standard());
  EXPECT_EQ(codec.encode(std::string("q\"b\\s/\x01\x1f\n\r\t\b\f")), R"("q\"b\\s/\u0001\u001f\n\r\t\b\f")");
  // Well-formed multi-byte sequences pass through byte for byte, unescaped.
  EXPECT_EQ(codec.encode(std::string("\xc3\xa9\xf0\x9f\x98\x80")), "\"\xc3\xa9\xf0\x9f\x98\x80\"");
  // Malformed bytes (a stray continuation, a truncated sequence, an encoded surrogate) become U+FFFD.
  EXPECT_EQ(codec.encode(std::string("a\x80z\xe2\x82")), "\"a\xef\xbf\xbdz\xef\xbf\xbd\xef\xbf\xbd\"");
  // Each of the encoded surrogate's three bytes is replaced on its own, giving three replacements.
  EXPECT_EQ(codec.encode(std::string("\xed\xa0\x80")), "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"");
}

TEST(JsonCodecTest, UnicodeEscapesDecodeToUtf8) {
  const Json codec(standard());
  // A surrogate pair escape yields one four-byte sequence, not two three-byte ones.
  EXPECT_EQ(codec.decode<std::string>(R"("\u0041\u00e9\u20ac\uD83D\uDE00")"), "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
  // A lone surrogate has no UTF-8 form.
  EXPECT_EQ(codec.decode<std::string>(R"("\ud800x")"), "\xef\xbf\xbdx");
  // A low surrogate before a high one is not a pair, so each becomes its own replacement.
  EXPECT_EQ(codec.decode<std::string>(R"("\udc00\ud800")"), "\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(JsonCodecTest, MalformedInputEndsInTheCodecsError) {
  // Has no closing brace and a NUL inside the name. Taking sizeof minus one keeps every character
  // except the final terminator, whereas building the string from the pointer alone would stop at
  // the embedded NUL.
  static constexpr char kWithNul[] = "{\"name\":\"t\0\",\"ratio\":1,\"kind\":\"regular\"";
  const std::string inputs[] = {
      "",
      "   ",
      "{",
      "}",
      R"({"name")",
      R"({"name" "t"})",
      R"({"name":"t",,"ratio":1})",
      R"({"name":"t" "ratio":1})",
      R"({"name":"t)",
      R"({"name":"t\)",
      R"({"name":"\x"})",
      R"({"name":"\u12"})",
      R"({"name":"\u12G4"})",
      R"({"x":[1,2,],"name":"t","ratio":1,"kind":"regular"})",
      R"({"x":{"a":1,},"name":"t","ratio":1,"kind":"regular"})",
      R"({"x":[1 2],"name":"t","ratio":1,"kind":"regular"})",
      R"({"x":[1,2},"name":"t","ratio":1,"kind":"regular"})",
      R"({"x":{"a" 1},"name":"t","ratio":1,"kind":"regular"})",
      R"({"x":{"a":},"name":"t","ratio":1,"kind":"regular"})",
      R"({"x":,"name":"t"})",
      R"({"x":[)",
      "{/*c*/\"name\":\"t\",\"ratio\":1,\"kind\":\"regular\"}",
      R"({"name":"t","ratio":1,"kind":"regular"}})",
      R"({"name":"t","ratio":1,"kind":"regular"} {})",
      R"({"name":"t","ratio":1,"level":99999999999999999999,"kind":"regular"})",
      R"({"name":"t","ratio":1,"level":"7,"kind":"regular"})",
      R"({"name":"t","ratio":1,"level":-,"kind":"regular"})",
      R"({"name":"t","ratio":"","kind":"regular"})",
      R"({"name":{},"ratio":1,"kind":"regular"})",
      R"({"name":"t","ratio":1,"kind":{}})",
      R"({"name":"t","ratio":1,"kind":null})",
      std::string(kWithNul, sizeof kWithNul - 1),
  };
  // Every input must end in a SerializationException, whether the fault is in the syntax, a
  // number's range, an element's type or a required element's null; the input is printed on
  // failure.
  for (const std::string& input : inputs) {
    EXPECT_THROW(sdkJson().decode<Sample>(input), SerializationException) << input;
  }
}

// The unknown member deep is skipped through 200000 nested arrays, then through as many nested
// objects, and the record still decodes. An unclosed run of brackets must end in
// JsonDecodingException.
TEST(JsonCodecTest, DeeplyNestedSkippedValuesNeedNoRecursion) {
  const std::size_t depth = 200000;
  const std::string nested = std::string(depth, '[') + std::string(depth, ']');
  const std::string input = R"({"deep":)" + nested + R"(,"name":"t","ratio":1,"kind":"regular"})";
  EXPECT_EQ(sdkJson().decode<Sample>(input), Sample("t", 1, 3, std::nullopt, RemoteType::REGULAR));
  const std::string objects = [&] {
    std::string s;
    for (std::size_t i = 0; i < depth; ++i) s += R"({"a":)";
    s += "1";
    s += std::string(depth, '}');
    return s;
  }();
  EXPECT_EQ(sdkJson().decode<Sample>(R"({"deep":)" + objects + R"(,"name":"t","ratio":1,"kind":"regular"})").name(), "t");
  EXPECT_THROW(sdkJson().decode<Sample>(R"({"deep":)" + std::string(depth, '[')), JsonDecodingException);
}

TEST(JsonCodecTest, ErrorsCarryTheOffsetAndPath) {
  try {
    sdkJson().decode<Sample>(R"({"name":"t","ratio":1,"level":"x","kind":"regular"})");
    FAIL();
  } catch (const JsonDecodingException& e) {
    // Counting from the opening brace at 0, the level value's opening quote sits at 30, so the
    // numeric reader reports the x at 31; the path names the element being read.
    EXPECT_EQ(std::string(e.what()), "Unexpected JSON token at offset 31: Unexpected symbol 'x' in numeric literal at path: $.level");
    EXPECT_EQ(e.offset(), 31u);
  }
}

// Characters next to '"' and '\\' in the code table, so that a scan which confuses neighbours fails.
std::string filler(std::size_t length) {
  // The cycle has six characters, so i % 6 takes them in turn; e.g. filler(8) is "!#[]a~!#".
  static constexpr char kCycle[] = "!#[]a~";
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out += kCycle[i % (sizeof kCycle - 1)];
  return out;
}

// Each piece sits after 0 to 40 filler bytes and before 0, 1 or 17 more. It is read alone by the
// strict codec, and by sdkJson both as a record's name and inside a skipped array at the input's
// end. All three reads must give the same decoded text.
TEST(JsonCodecTest, TextsReadTheSameWhereverTheirEscapesAndBytesFall) {
  struct Piece {
    std::string raw;
    std::string read;
  };
  // The replacements show malformed units are replaced per byte, and that an escape or the input's
  // end cuts a sequence short.
  const Piece pieces[] = {
      {"", ""},
      {R"(\n)", "\n"},
      {R"(\")", "\""},
      {R"(\\)", "\\"},
      {R"(\u00e9)", "\xc3\xa9"},
      {R"(\uD83D\uDE00)", "\xf0\x9f\x98\x80"},
      {"\xc3\xa9", "\xc3\xa9"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      // Malformed: a stray continuation, a truncated sequence cut by an escape or by the end, an
      // encoded surrogate, an overlong form.
      {"\x80", "\xef\xbf\xbd"},
      {"\xe2\x82\\u0041", "\xef\xbf\xbd\xef\xbf\xbd" "A"},
      {"\xe2\x82", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xc0\xaf\\t", "\xef\xbf\xbd\xef\xbf\xbd\t"},
  };
  const Json strict(standard());
  // Offsets from 0 to 40 put each piece before, on and after every 8- and 16-byte boundary.
  for (const Piece& piece : pieces) {
    for (std::size_t before = 0; before <= 40; ++before) {
      for (const std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{17}}) {
        const std::string input = "\"" + filler(before) + piece.raw + filler(after) + "\"";
        const std::string expected = filler(before) + piece.read + filler(after);
        EXPECT_EQ(strict.decode<std::string>(input), expected) << input;
        // The same text as a value inside a record, and in a skipped member at the input's end.
        const std::string record = "{\"name\":" + input + ",\"ratio\":1,\"kind\":\"regular\",\"skipped\":[" + input + "]}";
        EXPECT_EQ(sdkJson().decode<Sample>(record).name(), expected) << record;
      }
      // Cut before its closing quote, the text ends in the codec's error at the end of the input.
      const std::string cut = "\"" + filler(before) + piece.raw + filler(before % 3);
      try {
        strict.decode<std::string>(cut);
        ADD_FAILURE() << "decoded " << cut;
      } catch (const JsonDecodingException& e) {
        EXPECT_EQ(e.offset(), cut.size()) << cut;
      }
    }
  }
}

TEST(JsonCodecTest, EscapedAndMalformedKeysAreMatchedAndShownDecoded) {
  const Json strict(standard());
  // Keys are compared after their escapes are decoded, so these escaped spellings still match name
  // and ratio.
  EXPECT_EQ(strict.decode<Sample>(R"({"na\u006de":"t","r\u0061tio":1,"kind":"regular"})"),
            Sample("t", 1, 3, std::nullopt, RemoteType::REGULAR));
  // A raw invalid byte in a key is replaced, and the message shows the replacement's bytes as hex
  // escapes, both in the key and in the path.
  expectDecodingError(strict, "{\"n\x80me\":\"t\",\"ratio\":1,\"kind\":\"regular\"}",
                      "Encountered an unknown key 'n\\xEF\\xBF\\xBDme' at path: $.n\\xEF\\xBF\\xBDme");
  // A skipped key stays in the path while its value is skipped and while the next key is read,
  // whatever escapes the keys inside the skipped value or the next key have.
  const std::string skipped = R"({"name":"t","x\u0079":{"\u0061b":{"\u0063":1},"d":[1)";
  expectDecodingError(sdkJson(), skipped + " 2]}}", "but had '2' instead at path: $.xy");
  expectDecodingError(sdkJson(), skipped + R"(]},"r\u0061tio" 1})", "Expected colon ':', but had '1' instead at path: $.xy");
}

TEST(JsonCodecTest, BlanksOfAnyLengthSeparateTokens) {
  const Sample expected("t", 1, 3, std::nullopt, RemoteType::REGULAR);
  constexpr std::string_view kBlanks = " \t\n \r  ";
  // Runs of 0 to 40 blanks mixing space, tab, newline and carriage return are placed between every
  // pair of tokens and around the whole record.
  for (std::size_t length = 0; length <= 40; ++length) {
    std::string blanks;
    for (std::size_t i = 0; i < length; ++i) blanks += kBlanks[i % kBlanks.size()];
    const std::string input = blanks + "{" + blanks + R"("name")" + blanks + ":" + blanks + R"("t")" + blanks + "," +
                              blanks + R"("ratio":1,"kind":"regular")" + blanks + "}" + blanks;
    EXPECT_EQ(Json(standard()).decode<Sample>(input), expected) << length;
    const std::string open = R"({"name":"t")" + blanks;
    // Blanks after an unclosed object are skipped before the end is reached, so the error still
    // names the missing brace at EOF.
    expectDecodingError(sdkJson(), open, "Expected end of the object '}', but had 'EOF' instead");
    expectDecodingError(sdkJson(), R"({"name":"t","ratio":1,"kind":"regular"})" + blanks + "x",
                        "Expected EOF after parsing, but had 'x' instead");
  }
}

// Records nested deeper than a reader keeps frames for without growing.
template <int N>
class Level {
 public:
  // Level<N> wraps a Level<N-1> under the element inner, so Level<20> is twenty records around a
  // Level<0> holding name. Each depth gets its own serializer name.
  explicit Level(Level<N - 1> inner) : inner_(std::move(inner)) {}
  const Level<N - 1>& inner() const { return inner_; }
  friend bool operator==(const Level& a, const Level& b) { return a.inner_ == b.inner_; }
  static const Serializer<Level>& serializer() {
    static const auto instance =
        makeRecordSerializer<Level>("test.Level" + std::to_string(N), requiredElement("inner", &Level::inner));
    return instance;
  }

 private:
  Level<N - 1> inner_;
};

template <>
class Level<0> {
 public:
  explicit Level(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  friend bool operator==(const Level& a, const Level& b) { return a.name_ == b.name_; }
  static const Serializer<Level>& serializer() {
    static const auto instance = makeRecordSerializer<Level>("test.Level0", requiredElement("name", &Level::name));
    return instance;
  }

 private:
  std::string name_;
};

template <int N>
const std::string& innermostName(const Level<N>& level) {
  if constexpr (N == 0) {
    return level.name();
  } else {
    return innermostName(level.inner());
  }
}

// Each level carries an unknown skip member, holding an object and an array, before inner, so
// skipping happens inside every frame. A null name must be reported with all twenty inner steps
// plus .name, and a missing name with the twenty-step path.
TEST(JsonCodecTest, DeeplyNestedRecordsKeepTheirWholePath) {
  constexpr int kDepth = 20;
  const auto nested = [](const std::string& innermost) {
    std::string text;
    for (int i = 0; i < kDepth; ++i) text += R"({"skip":{"a":[1]},"inner":)";
    text += innermost;
    for (int i = 0; i < kDepth; ++i) text += "}";
    return text;
  };
  const Level<kDepth> value = sdkJson().decode<Level<kDepth>>(nested(R"({"name":"deep"})"));
  EXPECT_EQ(innermostName(value), "deep");
  std::string path = "$";
  for (int i = 0; i < kDepth; ++i) path += ".inner";
  try {
    sdkJson().decode<Level<kDepth>>(nested(R"({"name":null})"));
    ADD_FAILURE() << "decoded a null name";
  } catch (const JsonDecodingException& e) {
    EXPECT_NE(std::string(e.what()).find("at path: " + path + ".name"), std::string::npos) << e.what();
  }
  try {
    sdkJson().decode<Level<kDepth>>(nested("{}"));
    ADD_FAILURE() << "decoded a missing name";
  } catch (const MissingFieldException& e) {
    EXPECT_NE(std::string(e.what()).find("at path: " + path), std::string::npos) << e.what();
  }
}

// Decoding {} fails because required elements are missing, and JsonConvertException keeps that
// very exception as its cause.
TEST(JsonCodecTest, ConvertErrorCarriesTheCodecsError) {
  std::exception_ptr cause;
  try {
    sdkJson().decode<Sample>("{}");
  } catch (...) {
    cause = std::current_exception();
  }
  const JsonConvertException error(cause);
  // The message is fixed, whatever the cause.
  EXPECT_EQ(error.message(), "Illegal input");
  EXPECT_EQ(error.cause(), cause);
  EXPECT_TRUE(isErrorOf<MissingFieldException>(error.cause()));
  EXPECT_EQ(error.toString(), "com.ostrelvane.corvanta.sdk.data.core.json.JsonConvertException: Illegal input");
}

// Eight threads each take the serializer's address, then decode, encode and decode again 200
// times. Every thread must see the same instance, and all 1600 round trips must match. Each thread
// writes only its own slots, so no lock is needed before the joins.
TEST(JsonCodecConcurrency, SerializersAreCreatedOnceAndSharedBetweenThreads) {
  const std::string input = R"({"name":"t","ratio":0.25,"tag":"x","kind":"premium"})";
  const Sample expected("t", 0.25, 3, "x", RemoteType::PREMIUM);
  std::vector<const Serializer<Sample>*> seen(8, nullptr);
  std::vector<int> good(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] {
      seen[t] = &Sample::serializer();
      for (int i = 0; i < 200; ++i) {
        if (sdkJson().decode<Sample>(sdkJson().encode(sdkJson().decode<Sample>(input))) == expected) ++good[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t t = 0; t < seen.size(); ++t) {
    EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(good[t], 200);
  }
}

}  // namespace
}  // namespace corvanta::json

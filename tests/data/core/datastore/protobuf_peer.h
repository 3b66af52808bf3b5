/*
 * Builds a private DescriptorPool from a schema written in protobuf text format, then makes
 * PreferenceMap messages from it through a DynamicMessageFactory, so no generated code is needed.
 * decodeToText parses bytes with protobuf and prints them on one line, and encodeFromText goes the
 * other way from text. The constructor throws std::runtime_error if the schema fails to parse or
 * build. The lookups assume fileDescriptor_ was set by a successful construction.
 */
#pragma once
// The preferences file's three messages as protobuf itself knows them (built from their
// descriptor at run time), so tests can check the store's bytes against a real protobuf decoder
// and encoder.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace corvanta::testing {

class ProtobufPeer {
 public:
  // Parsing the schema text and building it in pool_ are separate steps that fail separately. Both
  // throw so that a broken schema stops the test at construction instead of yielding null
  // descriptors later.
  ProtobufPeer() {
    google::protobuf::FileDescriptorProto file;
    if (!google::protobuf::TextFormat::ParseFromString(kSchema, &file)) throw std::runtime_error("bad schema");
    fileDescriptor_ = pool_.BuildFile(file);
    if (fileDescriptor_ == nullptr) throw std::runtime_error("schema did not build");
  }

  // Looked up by short name, because the schema declares no package, so its top-level message
  // names are unqualified.
  const google::protobuf::Descriptor* map() const { return fileDescriptor_->FindMessageTypeByName("PreferenceMap"); }
  const google::protobuf::Descriptor* value() const {
    return fileDescriptor_->FindMessageTypeByName("PreferenceValue");
  }

  // GetPrototype returns a factory-owned prototype; New makes a fresh, empty message owned by the
  // caller, so each decode or encode starts from a clean map.
  std::unique_ptr<google::protobuf::Message> newMap() { return std::unique_ptr<google::protobuf::Message>(factory_.GetPrototype(map())->New()); }

  // Parses `bytes` as a PreferenceMap and prints it in protobuf's text format; "<invalid>" when
  // protobuf refuses the bytes.
  std::string decodeToText(const std::string& bytes) {
    auto message = newMap();
    if (!message->ParseFromString(bytes)) return "<invalid>";
    std::string text;
    google::protobuf::TextFormat::Printer printer;
    // Single-line mode gives the one-line form the tests compare against, including the trailing
    // space after each closing brace.
    printer.SetSingleLineMode(true);
    printer.PrintToString(*message, &text);
    return text;
  }

  // Encodes a PreferenceMap given in protobuf's text format.
  std::string encodeFromText(const std::string& text) {
    auto message = newMap();
    if (!google::protobuf::TextFormat::ParseFromString(text, message.get())) throw std::runtime_error("bad text");
    // Throws on unparsable text, so a typo in a test's text shows up as an error rather than as an
    // empty encoding.
    return message->SerializeAsString();
  }

 private:
  // The oneof around all eight PreferenceValue fields lets protobuf keep at most one of them set
  // per value. map_entry on the nested entry type makes protobuf treat preferences as a map keyed
  // by string.
  static constexpr const char* kSchema = R"pb(
    name: "preferences.proto"
    syntax: "proto3"
    message_type {
      name: "PreferenceMap"
      field { name: "preferences" number: 1 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".PreferenceMap.PreferencesEntry" }
      nested_type {
        name: "PreferencesEntry"
        field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
        field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".PreferenceValue" }
        options { map_entry: true }
      }
    }
    message_type {
      name: "PreferenceValue"
      field { name: "boolean" number: 1 label: LABEL_OPTIONAL type: TYPE_BOOL oneof_index: 0 }
      field { name: "float" number: 2 label: LABEL_OPTIONAL type: TYPE_FLOAT oneof_index: 0 }
      field { name: "integer" number: 3 label: LABEL_OPTIONAL type: TYPE_INT32 oneof_index: 0 }
      field { name: "long" number: 4 label: LABEL_OPTIONAL type: TYPE_INT64 oneof_index: 0 }
      field { name: "string" number: 5 label: LABEL_OPTIONAL type: TYPE_STRING oneof_index: 0 }
      field { name: "stringSet" number: 6 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".PreferenceStringSet" oneof_index: 0 }
      field { name: "double" number: 7 label: LABEL_OPTIONAL type: TYPE_DOUBLE oneof_index: 0 }
      field { name: "bytes" number: 8 label: LABEL_OPTIONAL type: TYPE_BYTES oneof_index: 0 }
      oneof_decl { name: "value" }
    }
    message_type {
      name: "PreferenceStringSet"
      field { name: "strings" number: 1 label: LABEL_REPEATED type: TYPE_STRING }
    }
  )pb";

  // Declared first so that it is destroyed last, after factory_, whose prototypes refer to
  // descriptors owned by this pool; fileDescriptor_ also points into it.
  google::protobuf::DescriptorPool pool_;
  const google::protobuf::FileDescriptor* fileDescriptor_ = nullptr;
  google::protobuf::DynamicMessageFactory factory_;
};

}  // namespace corvanta::testing

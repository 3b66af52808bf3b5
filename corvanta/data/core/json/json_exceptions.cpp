/*
 * Builds the messages and qualified names of the codec's exceptions. Each qualifiedName joins one
 * package prefix with the class's simple name. MissingFieldException and JsonDecodingException
 * compose their whole message from their arguments before passing it to the base constructor, and
 * keep the field list or the offset so callers can read it without parsing the text.
 */
#include "corvanta/data/core/json/json_exceptions.h"

#include <optional>

namespace corvanta::json {
namespace {

constexpr const char* kPackage = "com.ostrelvane.corvanta.sdk.data.core.json.";

// One field gives the singular sentence; any other count, an empty list included, gives the plural
// one with a bracketed list. For example, {"id", "name"} with serial name "User" yields "Fields
// [id, name] are required for type with serial name 'User', but they were missing".
std::string missingFieldsMessage(const std::vector<std::string>& fields, const std::string& serialName) {
  if (fields.size() == 1) {
    return "Field '" + fields.front() + "' is required for type with serial name '" + serialName +
           "', but it was missing";
  }
  std::string list = "[";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) list += ", ";
    list += fields[i];
  }
  list += ']';
  return "Fields " + list + " are required for type with serial name '" + serialName +
         "', but they were missing";
}

}  // namespace

std::string SerializationException::qualifiedName() const {
  return std::string(kPackage) + "SerializationException";
}

// The base class is built before any member, so the message is formed from missingFields before
// the vector is moved into missingFields_, whatever order the initializers are written in.
MissingFieldException::MissingFieldException(std::vector<std::string> missingFields,
                                             const std::string& serialName, const std::string& path)
    : SerializationException(
          std::optional<std::string>(missingFieldsMessage(missingFields, serialName) + " at path: " + path)),
      missingFields_(std::move(missingFields)) {}

std::string MissingFieldException::qualifiedName() const {
  return std::string(kPackage) + "MissingFieldException";
}

// The offset is the reader's position at the moment it failed.
JsonDecodingException::JsonDecodingException(std::size_t offset, const std::string& what,
                                             const std::string& path)
    : SerializationException(std::optional<std::string>("Unexpected JSON token at offset " +
                                                        std::to_string(offset) + ": " + what +
                                                        " at path: " + path)),
      offset_(offset) {}

std::string JsonDecodingException::qualifiedName() const {
  return std::string(kPackage) + "JsonDecodingException";
}

std::string JsonEncodingException::qualifiedName() const {
  return std::string(kPackage) + "JsonEncodingException";
}

std::string JsonConvertException::qualifiedName() const {
  return std::string(kPackage) + "JsonConvertException";
}

}  // namespace corvanta::json

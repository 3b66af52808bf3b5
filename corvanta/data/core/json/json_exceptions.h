#pragma once
// Failures of the JSON codec. Every one derives from SerializationException (an invalid-argument
// kind of the library's exception base), so a caller can catch the codec's failures as one family.
#include <string>
#include <vector>

#include "corvanta/core/error/throwable.h"

namespace corvanta::json {

class SerializationException : public IllegalArgumentException {
 public:
  using IllegalArgumentException::IllegalArgumentException;
  std::string qualifiedName() const override;
};

// A record's required keys did not come. The message names them in field order, the record's
// serial name, and the JSON path where the innermost failing object was read.
class MissingFieldException : public SerializationException {
 public:
  MissingFieldException(std::vector<std::string> missingFields, const std::string& serialName,
                        const std::string& path);
  const std::vector<std::string>& missingFields() const noexcept { return missingFields_; }
  std::string qualifiedName() const override;

 private:
  std::vector<std::string> missingFields_;
};

// Malformed input or a value of the wrong shape: "Unexpected JSON token at offset N: <what> at path: <path>".
class JsonDecodingException : public SerializationException {
 public:
  JsonDecodingException(std::size_t offset, const std::string& what, const std::string& path);
  std::size_t offset() const noexcept { return offset_; }
  std::string qualifiedName() const override;

 private:
  std::size_t offset_;
};

// A value that the configuration does not let the writer express (a non-finite number).
class JsonEncodingException : public SerializationException {
 public:
  using SerializationException::SerializationException;
  std::string qualifiedName() const override;
};

// How a client reports a body that the codec could not read: "Illegal input", the codec's
// failure as its cause.
class JsonConvertException : public Exception {
 public:
  explicit JsonConvertException(std::exception_ptr cause)
      : Exception(std::optional<std::string>("Illegal input"), std::move(cause)) {}
  std::string qualifiedName() const override;
};

}  // namespace corvanta::json

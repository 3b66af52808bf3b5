/*
 * Declares the decoded backend error body as an immutable value, with the serial name its JSON
 * serializer uses.
 */
#pragma once
// The backend's error body: "code" (-1 when absent) and "message" (also accepted as "Message").
#include <cstdint>
#include <string>

#include "corvanta/data/core/json/serializer.h"

namespace corvanta {

class ErrorResponse {
 public:
  // Passed to the record serializer as its name.
  static constexpr std::string_view kSerialName = "com.ostrelvane.corvanta.sdk.models.error.ErrorResponse";

  ErrorResponse(std::int32_t code, std::string message) : code_(code), message_(std::move(message)) {}

  std::int32_t code() const noexcept { return code_; }
  const std::string& message() const noexcept { return message_; }

  // Builds a new record entirely from the arguments; nothing carries over from this one.
  ErrorResponse copy(std::int32_t code, std::string message) const { return ErrorResponse(code, std::move(message)); }

  std::int32_t hashCode() const noexcept;
  std::string toString() const;
  friend bool operator==(const ErrorResponse& a, const ErrorResponse& b);

  static const json::Serializer<ErrorResponse>& serializer();

 private:
  std::int32_t code_;
  std::string message_;
};

}  // namespace corvanta

/*
 * Gives ErrorResponse value behavior: hash and equality over code and message, a record-style text
 * form, and a JSON serializer built once and kept for the process.
 */
#include "corvanta/models/error/error_response.h"

#include "corvanta/core/model/value.h"
#include "corvanta/core/no_destroy.h"
#include "corvanta/data/core/json/record_serializer.h"
#include "corvanta/models/text_equality.h"

namespace corvanta {

std::int32_t ErrorResponse::hashCode() const noexcept { return hashFields(code_, message_); }

std::string ErrorResponse::toString() const {
  RecordText text("ErrorResponse");
  text.field("code", code_).field("message", message_);
  return std::move(text).str();
}

bool operator==(const ErrorResponse& a, const ErrorResponse& b) {
  return a.code_ == b.code_ && sameText(a.message_, b.message_);
}

const json::Serializer<ErrorResponse>& ErrorResponse::serializer() {
  // code is optional and defaults to -1. message is required and is also read under the key
  // "Message", so {"Message":"x"} decodes to code -1 and message "x".
  static const NoDestroy instance(json::makeRecordSerializer<ErrorResponse>(
      std::string(kSerialName), json::optionalElement("code", &ErrorResponse::code, std::int32_t{-1}),
      json::requiredElement("message", &ErrorResponse::message, {"Message"})));
  return *instance;
}

}  // namespace corvanta

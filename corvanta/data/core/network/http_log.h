#pragma once
// The HTTP client's log: one message per request, per answer and per failure, each prefixed with
// "HttpClient: " and written whole to standard error (the library's console log), so that messages
// of parallel requests never interleave and a host's own standard output stays its own.
//
// Credentials never appear: the "Authorization" value is written as "***", and so are the values
// of the keys "policy" and "signature" (the upload form's presigned credential) wherever they
// stand in a logged body, whatever their type: keys in any letter case, quoted, single-quoted or
// bare in JSON, and the fields of a form body ("policy=...&signature=...").
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "corvanta/data/core/network/http_transport.h"

namespace corvanta::http_log {

void request(std::string_view url, std::string_view method, const std::vector<HttpHeader>& headers,
             std::string_view body);
void answer(std::string_view url, std::string_view method, const TransportResponse& response);
// `phase` is "REQUEST " or "RESPONSE ".
void failure(std::string_view phase, std::string_view url, const std::exception_ptr& error);

// `body` as it is logged: well-formed UTF-8, the credential values masked.
void appendLoggedBody(std::string& out, std::string_view body);

}  // namespace corvanta::http_log

/*
 * Turns a too-small host function table into an error naming the table and the size to set, and
 * lends a library body to the host as a function object. Every call to that object is counted and
 * its first error is kept in a loan shared with the LentFunction. finish or destruction closes the
 * loan.
 */
#include "corvanta/host/host_implementation.h"

#include <string>
#include <string_view>

namespace corvanta::host {

namespace {
// <Protocol>_initWithFunctions... takes a <Protocol>Functions table.
std::string tableNameOf(std::string_view member) {
  // For CVSDKDataStoreApi_initWithFunctions the part before the suffix gives
  // CVSDKDataStoreApiFunctions; a member without the suffix gets a generic name.
  const auto protocolEnd = member.find("_initWithFunctions");
  if (protocolEnd == std::string_view::npos) return "the function table";
  return std::string(member.substr(0, protocolEnd)) + "Functions";
}
}  // namespace

void checkTableSize(const char* member, std::size_t given, std::size_t first) {
  if (given >= first) return;
  const std::string table = tableNameOf(member ? member : "");
  throw IllegalArgumentException(table + ".size is " + std::to_string(given) + ", not at least " +
                                 std::to_string(first) + ": set it to sizeof(" + table + ")");
}

LentFunction::LentFunction(Body body) : loan_(std::make_shared<Loan>()) {
  if (!body) return;
  // The lambda captures the shared loan rather than this, so a host calling after the LentFunction
  // is gone finds the loan closed.
  function_ = make<FunctionObject>([loan = loan_, body = std::move(body)](const std::vector<Any>& arguments) -> Any {
    {
      std::lock_guard lock(loan->mutex);
      if (!loan->open) {
        throw IllegalStateException(std::optional<std::string>("The library's function was called after its use"));
      }
      ++loan->calls;
    }
    try {
      return body(arguments);
    } catch (...) {
      std::lock_guard lock(loan->mutex);
      if (!loan->failure) loan->failure = currentError();
      return nullptr;
    }
  });
}

LentFunction::~LentFunction() {
  std::lock_guard lock(loan_->mutex);
  loan_->open = false;
}

int LentFunction::finish() {
  std::lock_guard lock(loan_->mutex);
  loan_->open = false;
  if (loan_->failure) std::rethrow_exception(loan_->failure);
  return loan_->calls;
}

}  // namespace corvanta::host

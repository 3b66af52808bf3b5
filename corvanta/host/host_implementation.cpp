#include "corvanta/host/host_implementation.h"

namespace corvanta::host {

LentFunction::LentFunction(Body body) : loan_(std::make_shared<Loan>()) {
  if (!body) return;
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

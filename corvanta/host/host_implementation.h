#pragma once
// A library interface implemented by the host: the host passes a function table (`context`,
// `destroy` and one function per member of the protocol) to <Protocol>_initWithFunctions, and
// the library calls those functions wherever it takes the interface.
//
//   class HostDataStoreApi final : public DataStoreApi, HostImplementation<CVSDKDataStoreApiFunctions> {
//    public:
//     using HostImplementation::HostImplementation;
//     ... (*table_)->saveSettings_completionHandler((*table_)->context, ...) ...
//   };
//   extern "C" CVSDKObject* CVSDKDataStoreApi_initWithFunctions(const CVSDKDataStoreApiFunctions* f) {
//     return initWithHostTable<DataStoreApi, HostDataStoreApi>(
//         __func__, f, CORVANTA_HOST_TABLE_FUNCTION(CVSDKDataStoreApiFunctions, settings),
//         CORVANTA_HOST_TABLE_FUNCTION(CVSDKDataStoreApiFunctions, saveSettings_completionHandler));
//   }
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "corvanta/host/block_object.h"
#include "corvanta/host/convert.h"

namespace corvanta::host {

// The base of a library object that answers by calling the host's table. The table is shared,
// so work still running keeps it (and the host's context) alive; `destroy` runs after the last.
template <class Table>
class HostImplementation {
 public:
  explicit HostImplementation(const Table& functions) : table_(std::make_shared<HostTable<Table>>(functions)) {}

 protected:
  std::shared_ptr<HostTable<Table>> table_;
};

// A function the table must have, with its name for the error when it is missing.
template <class Table, class Function>
struct TableFunction {
  const char* name;
  Function Table::*member;
};
#define CORVANTA_HOST_TABLE_FUNCTION(Table, function) \
  ::corvanta::host::TableFunction<Table, decltype(Table::function)>{#function, &Table::function}

// Checks the table and every needed function, then answers the handle of a new
// `Implementation` (built from the table) standing for `Interface`; it adopts the protocol.
template <class Interface, class Implementation, class Table, class... Functions>
Any adoptHostTable(const Table* functions, TableFunction<Table, Functions>... needed) {
  required(functions, "functions");
  (required(functions->*(needed.member), needed.name), ...);
  std::shared_ptr<Interface> object = std::make_shared<Implementation>(*functions);
  return sharedToHost(std::move(object), HostShared<Interface>::cls());
}

// The whole of an exported <Protocol>_initWithFunctions: the owned handle, or NULL with the
// failure reported.
template <class Interface, class Implementation, class Table, class... Functions>
CVSDKObject* initWithHostTable(const char* member, const Table* functions,
                               TableFunction<Table, Functions>... needed) noexcept {
  return guard(member, static_cast<CVSDKObject*>(nullptr),
               [&] { return adoptHostTable<Interface, Implementation>(functions, needed...).detach(); });
}

// A library function that the host's table receives as a CVSDKFunction and may call until the
// library ends the loan with `finish` (when the table function returns, or when the host has
// completed). Nothing the function raises may cross the host's frames: the host's call answers
// NULL, and `finish` raises the first such error at the library's point of call. A call after the
// loan has ended is refused. Answers how often the host called it.
class LentFunction {
 public:
  using Body = std::function<Any(const std::vector<Any>& arguments)>;
  // An empty body lends nothing: get() is NULL.
  explicit LentFunction(Body body);
  LentFunction(const LentFunction&) = delete;
  LentFunction& operator=(const LentFunction&) = delete;
  ~LentFunction();

  CVSDKObject* get() const noexcept { return function_.get(); }
  int finish();

 private:
  struct Loan {
    std::mutex mutex;
    bool open = true;
    int calls = 0;
    std::exception_ptr failure;
  };
  std::shared_ptr<Loan> loan_;
  Any function_;
};

}  // namespace corvanta::host

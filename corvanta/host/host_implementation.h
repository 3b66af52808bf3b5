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
//     return guard(__func__, (CVSDKObject*)nullptr, [&] {
//       return adoptHostTable<DataStoreApi, HostDataStoreApi>(
//                  f, CORVANTA_HOST_TABLE_FUNCTION(CVSDKDataStoreApiFunctions, settings),
//                  CORVANTA_HOST_TABLE_FUNCTION(CVSDKDataStoreApiFunctions, saveSettings_completionHandler))
//           .detach();
//     });
//   }
#include <memory>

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

}  // namespace corvanta::host

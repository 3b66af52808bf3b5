#pragma once
// A library interface implemented by the host: the host passes a function table (`size`,
// `context`, `destroy` and one function per member of the protocol) to
// <Protocol>_initWithFunctions, and the library calls those functions wherever it takes the
// interface. Every init reads the table through initFromHostTable, which applies the size rule.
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
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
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

// The size rule of every host table: its first member, `size`, is what the host's header says
// the table holds (sizeof). A size below the first published size of the table (or 0, never
// set) is refused; a larger one, from a newer header, is accepted and only the members this
// library knows are read. While a table has one version its first published size is its sizeof;
// when a table gains members, this stays at the old sizeof and the new members read as NULL from
// tables whose size does not reach them.
template <class Table>
inline constexpr std::size_t kFirstPublishedTableSize = sizeof(Table);

// Refuses a `given` size below `first`, naming the table after the `member` that took it.
void checkTableSize(const char* member, std::size_t given, std::size_t first);

// The host's table checked by the size rule (NULL fails the call) and copied: members that lie
// beyond the host's `size` are zero, bytes beyond the ones this library knows are never read.
template <class Table>
Table tableFromHost(const char* member, const Table* functions) {
  static_assert(std::is_trivially_copyable_v<Table> && offsetof(Table, size) == 0);
  required(functions, "functions");
  checkTableSize(member, functions->size, kFirstPublishedTableSize<Table>);
  Table table{};
  std::memcpy(&table, functions, std::min(functions->size, sizeof(Table)));
  table.size = sizeof(Table);
  return table;
}

// A function the table must have, with its name for the error when it is missing.
template <class Table, class Function>
struct TableFunction {
  const char* name;
  Function Table::*member;
};
#define CORVANTA_HOST_TABLE_FUNCTION(Table, function) \
  ::corvanta::host::TableFunction<Table, decltype(Table::function)>{#function, &Table::function}

// The whole of an exported <Protocol>_initWithFunctions that builds its object by hand: `make`
// gets the host's table as tableFromHost reads it and answers the owned handle. NULL, with the
// failure reported under `member`, when the table is refused or `make` fails.
template <class Table, class Make>
CVSDKObject* initFromHostTable(const char* member, const Table* functions, Make&& make) noexcept {
  return guard(member, static_cast<CVSDKObject*>(nullptr),
               [&]() -> CVSDKObject* { return std::forward<Make>(make)(tableFromHost(member, functions)); });
}

// The same for an `Implementation` of `Interface` built from the table once every `needed`
// function is there; the handle adopts the protocol.
template <class Interface, class Implementation, class Table, class... Functions>
CVSDKObject* initWithHostTable(const char* member, const Table* functions,
                               TableFunction<Table, Functions>... needed) noexcept {
  return initFromHostTable(member, functions, [&](const Table& table) {
    (required(table.*(needed.member), needed.name), ...);
    std::shared_ptr<Interface> object = std::make_shared<Implementation>(table);
    return sharedToHost(std::move(object), HostShared<Interface>::cls()).detach();
  });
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

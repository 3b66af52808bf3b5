#pragma once
// The four shared modules of the data and runtime layers, and the list that the start loads.
// The four are made together at the first use of anything here and live for the process.
#include <memory>
#include <vector>

#include "corvanta/core/di/module.h"

namespace corvanta {

const std::shared_ptr<const Module>& databaseModule();
const std::shared_ptr<const Module>& apiModule();
const std::shared_ptr<const Module>& dataStoreModule();
const std::shared_ptr<const Module>& dispatcherModule();

// A new list: a new platformModule, then databaseModule, apiModule, dataStoreModule,
// dispatcherModule, userModule and authModule (the same objects on every call). Building the
// list loads nothing and builds no object.
std::vector<std::shared_ptr<const Module>> appModules();

}  // namespace corvanta

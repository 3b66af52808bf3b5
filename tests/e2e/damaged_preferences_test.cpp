// A continuing use case whose settings file is damaged: one failure item, then the normal end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/core/di/data_store_use_cases_factory.h"
#include "corvanta/core/di/setup_di.h"
#include "tests/core/di/fresh_process.h"
#include "tests/core/di/temporary_user_directories.h"
#include "tests/e2e/standard_output.h"

namespace corvanta {
namespace {

// Keeps every item in the shared vector, which the test still holds after runBlocking has driven
// the coroutine to its end.
Task<void> keepAll(Flow<ResultState<AppInfo>> stream,
                   std::shared_ptr<std::vector<ResultState<AppInfo>>> items) {
  auto keep = [items](ResultState<AppInfo> item) { items->push_back(std::move(item)); };
  Task<void> collecting = stream.collect(keep);
  // keepAll finishes only when the stream itself ends, so a stream that never ended would leave
  // the test hanging.
  co_await std::move(collecting);
}

TEST(DamagedPreferences, EndTheSettingsStreamWithOneFailureItem) {
  testing::inFreshProcess([] {
    testing::StandardOutputCapture output;
    const std::string root = testing::useTemporaryUserDirectories();
    // Bytes that do not parse as protobuf are written to the settings file before the container
    // starts.
    std::filesystem::create_directories(root + "/documents");
    std::ofstream(root + "/documents/corvanta.preferences_pb", std::ios::binary)
        << "\xff\xff\xff not protobuf";
    SetupDi::shared().initContainer();

    auto items = std::make_shared<std::vector<ResultState<AppInfo>>>();
    runBlocking(keepAll(DataStoreUseCasesFactory::shared().preferencesUseCase()->invoke(), items));
    // Exactly one item means the stream ended right after its failure rather than going on.
    ASSERT_EQ(items->size(), 1u);
    EXPECT_TRUE((*items)[0].isFailure());
    EXPECT_TRUE(isErrorOf<Exception>((*items)[0].exceptionOrNull())) << (*items)[0].toString();
    // Anything the library printed while reading the damaged file would show up here.
    EXPECT_EQ(output.finish(), "") << "the library wrote to standard output";
    std::filesystem::remove_all(root);
  });
}

}  // namespace
}  // namespace corvanta

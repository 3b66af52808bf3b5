# Every library comes from the system (installed by scripts/setup.sh). The library itself needs
# only the first group; the rest is looked for only when the parts that use it are built.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(corvanta_asio INTERFACE)
target_include_directories(corvanta_asio SYSTEM INTERFACE "${ASIO_INCLUDE_DIR}")
target_compile_definitions(corvanta_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(corvanta_asio INTERFACE Threads::Threads)

find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(Protobuf REQUIRED)
find_package(spdlog REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)

# The local test backend (a peer of the tests and of the sample run) and the network tests' small
# servers.
if(CORVANTA_BUILD_TESTS OR CORVANTA_BUILD_EXAMPLES)
  find_package(httplib REQUIRED)
endif()
if(CORVANTA_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(CORVANTA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

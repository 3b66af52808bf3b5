#!/usr/bin/env bash
# Installs the built SDK into a scratch prefix and uses it as hosts do:
#  - the shared library exports the C interface only, and host/ headers are not installed;
#  - a C host through pkg-config (rpath to the private prefix), warning-free as C11 and as C++;
#  - an Objective-C file importing the module, every pointer's nullability known, linked with
#    -lcorvanta as GNU ld needs;
#  - a C++ host through the CMake package's C++ target, which sets the standard itself;
#  - the README's library-only build (configure, build, install) runs as written without any of
#    the test, bench and test-peer packages, and what it installs serves a C host.
set -euo pipefail
build_dir="$1"; source_dir="$2"; work="$3"
rm -rf "$work" && mkdir -p "$work"
prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
fail() { echo "install test: $*" >&2; exit 1; }

library="$(find "$prefix" -name 'libcorvanta.so.*.*.*' -type f | head -n 1)"
[ -n "$library" ] || fail "no libcorvanta.so installed"
exported="$(nm -D --defined-only "$library" | awk '{print $NF}')"
foreign="$(grep -v -E '^CVSDK' <<<"$exported" | grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$' || true)"
[ -z "$foreign" ] || fail "libcorvanta.so exports more than the C interface: $(head -n 5 <<<"$foreign")"
grep -q -x 'CVSDKBase_retain' <<<"$exported" || fail "the C interface is not exported"
[ ! -e "$prefix/include/corvanta/host" ] || fail "the C bridge's headers are installed"
[ -e "$prefix/include/corvanta/core/coroutines/flow.h" ] || fail "the C++ headers are missing"

# C host through pkg-config, with the prefix's library directory as its run path.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
libdir="$(pkg-config --variable=libdir corvanta)"
strict=(-Wall -Wextra -Werror -pedantic)
# shellcheck disable=SC2046,SC2086
cc -std=c11 "${strict[@]}" ${CONSUMER_FLAGS:-} "$source_dir/tests/install/hosts/host.c" -o "$work/c-host" \
  $(pkg-config --cflags --libs corvanta) -Wl,-rpath,"$libdir"
"$work/c-host"
# shellcheck disable=SC2046
c++ -x c++ -std=c++17 "${strict[@]}" -fsyntax-only $(pkg-config --cflags corvanta) "$source_dir/tests/install/hosts/host.c"

# Objective-C, modules on: a pointer without nullability in any header is an error.
if command -v clang >/dev/null 2>&1; then
  clang -fmodules -fmodules-cache-path="$work/module-cache" -Wnullability-completeness -Wall -Werror \
    -I"$prefix/include" -c "$source_dir/tests/install/hosts/host.m" -o "$work/objc-host.o"
else
  fail "clang is missing (scripts/setup.sh installs it)"
fi
# GNU ld does not act on the module's link request: linked as the README says, with -lcorvanta.
printf 'int checkHost(void);\nint main(void) { return checkHost() ? 0 : 1; }\n' > "$work/objc-main.c"
# shellcheck disable=SC2086
cc ${CONSUMER_FLAGS:-} "$work/objc-host.o" "$work/objc-main.c" -o "$work/objc-host" -L"$libdir" -lcorvanta \
  -Wl,-rpath,"$libdir"
"$work/objc-host" || fail "the Objective-C host linked with -lcorvanta failed"

# C++ host through the CMake package: no standard set by the host.
cmake -S "$source_dir/tests/install/consumer" -B "$work/cmake-consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="${CONSUMER_FLAGS:-}" >/dev/null
cmake --build "$work/cmake-consumer" >/dev/null
"$work/cmake-consumer/consumer"

# The library alone, built and installed by the README's own lines, with the test, bench and
# test-peer packages made unfindable (a cache seeded before the first configure, so the lines run
# as written; only the paths are this test's).
readme_lines="$(awk '/^```/ { if (block ~ /-DCORVANTA_BUILD_TESTS=OFF/) { printf "%s", block; exit } block = ""; inside = !inside; next }
                     inside { block = block $0 "\n" }' "$source_dir/README.md")"
[ -n "$readme_lines" ] || fail "the README gives no library-only build"
library_build="$work/library-only"
library_prefix="$work/library-only-prefix"
mkdir -p "$library_build"
printf '%s\n' CMAKE_DISABLE_FIND_PACKAGE_httplib:BOOL=ON CMAKE_DISABLE_FIND_PACKAGE_GTest:BOOL=ON \
  CMAKE_DISABLE_FIND_PACKAGE_benchmark:BOOL=ON > "$library_build/CMakeCache.txt"
readme_lines="${readme_lines//-S ./-S \"$source_dir\"}"
readme_lines="${readme_lines//build\/lib/\"$library_build\"}"
readme_lines="${readme_lines//<dir>/\"$library_prefix\"}"
# Half the processors: the other suites run beside this one, some of them against time limits.
cores="$(nproc)"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(( cores > 3 ? cores / 2 : 2 ))}"
bash -euo pipefail -c "$readme_lines" > "$work/library-only.log" 2>&1 \
  || { tail -n 40 "$work/library-only.log" >&2; fail "the README's library-only build failed"; }
if grep -E '^(HTTPLIB_|pkgcfg_lib_HTTPLIB|GTest_DIR|benchmark_DIR)' "$library_build/CMakeCache.txt" >&2; then
  fail "a library-only configure looked for packages the library does not use"
fi
# What it installed serves a C host.
export PKG_CONFIG_PATH="$library_prefix/lib/pkgconfig"
# shellcheck disable=SC2046,SC2086
cc -std=c11 "${strict[@]}" ${CONSUMER_FLAGS:-} "$source_dir/tests/install/hosts/host.c" -o "$work/c-host-library-only" \
  $(pkg-config --cflags --libs corvanta) -Wl,-rpath,"$(pkg-config --variable=libdir corvanta)"
"$work/c-host-library-only"
echo "install test: ok"

#!/usr/bin/env bash
# Installs the built SDK into a scratch prefix and builds an application against it, once through
# the CMake package and once through pkg-config.
set -euo pipefail
build_dir="$1"; source_dir="$2"; work="$3"
rm -rf "$work" && mkdir -p "$work"
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null

cmake -S "$source_dir/tests/install/consumer" -B "$work/cmake-consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_FLAGS="${CONSUMER_FLAGS:-}" >/dev/null
cmake --build "$work/cmake-consumer" >/dev/null
LD_LIBRARY_PATH="$work/prefix/lib" "$work/cmake-consumer/consumer"

export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
# shellcheck disable=SC2046
c++ -std=c++20 ${CONSUMER_FLAGS:-} "$source_dir/tests/install/consumer/main.cpp" -o "$work/pc-consumer" \
  $(pkg-config --cflags --libs corvanta)
LD_LIBRARY_PATH="$work/prefix/lib" "$work/pc-consumer"

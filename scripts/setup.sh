#!/usr/bin/env bash
# Installs what the project needs on a fresh Debian machine (only what is missing), then
# configures and builds. Usage: scripts/setup.sh [build-dir] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."

DEBIAN_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev libobjc-12-dev  # fuzzers; the install test's Objective-C host
  libasio-dev libcurl4-openssl-dev libsqlite3-dev sqlite3 nlohmann-json3-dev libpcre2-dev
  libprotobuf-dev protobuf-compiler libspdlog-dev libfmt-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
  python3
)
FIREBASE_TOOLS_VERSION="14.9.0"

missing=()
for pkg in "${DEBIAN_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
# Node.js may come from outside Debian (with its own npm); take Debian's only when there is none.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Authentication emulator used by the integration tests and the sample host.
if [ "${CORVANTA_SKIP_FIREBASE_TOOLS:-0}" != "1" ]; then
  tools_dir="$PWD/tools/node"
  if [ ! -x "$tools_dir/node_modules/.bin/firebase" ] || \
     ! grep -q "\"version\": \"$FIREBASE_TOOLS_VERSION\"" "$tools_dir/node_modules/firebase-tools/package.json" 2>/dev/null; then
    echo "setup: installing firebase-tools@$FIREBASE_TOOLS_VERSION"
    mkdir -p "$tools_dir"
    npm install --prefix "$tools_dir" --no-audit --no-fund --loglevel=error "firebase-tools@$FIREBASE_TOOLS_VERSION"
  fi
fi

build_dir="${1:-build}"
shift || true
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" "$@"
# CORVANTA_BUILD_TARGET narrows the build to one target (the fuzz build needs only its fuzzers);
# CMAKE_BUILD_PARALLEL_LEVEL caps the parallel jobs (on a shared machine), by default one a core.
cmake --build "$build_dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
  ${CORVANTA_BUILD_TARGET:+--target "$CORVANTA_BUILD_TARGET"}

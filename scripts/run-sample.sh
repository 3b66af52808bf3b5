#!/usr/bin/env bash
# Builds the library and the sample host (through scripts/setup.sh), then runs the sample host.
# Usage: scripts/run-sample.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build}"
# The sample needs no Authentication emulator yet; set CORVANTA_SKIP_FIREBASE_TOOLS=0 to install it.
export CORVANTA_SKIP_FIREBASE_TOOLS="${CORVANTA_SKIP_FIREBASE_TOOLS:-1}"
CORVANTA_BUILD_TARGET=corvanta_sample_host scripts/setup.sh "$build_dir"
exec "$build_dir/examples/host/corvanta_sample_host"

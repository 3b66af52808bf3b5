#!/usr/bin/env bash
# Runs the sample host end to end: builds the library, the sample host and the test backend
# (through scripts/setup.sh, which also installs what a fresh machine lacks), starts the two local
# peers (the Firebase Authentication emulator and the test backend at the backend address built
# into the library), runs the sample host against them and stops the peers again.
# Usage: scripts/run-sample.sh [build-dir]
#   CORVANTA_SAMPLE_NO_BUILD=1  use the build directory as it is (the build's own test does this)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build_dir="${1:-build}"
case "$build_dir" in /*) ;; *) build_dir="$root/$build_dir" ;; esac

if [ "${CORVANTA_SAMPLE_NO_BUILD:-0}" != "1" ]; then
  CORVANTA_BUILD_TARGET=corvanta_sample_host scripts/setup.sh "$build_dir"
  cmake --build "$build_dir" --target corvanta-test-backend
fi
host="$build_dir/examples/host/corvanta_sample_host"
backend="$build_dir/tools/test-backend/corvanta-test-backend"
firebase="${CORVANTA_FIREBASE_BIN:-$root/tools/node/node_modules/.bin/firebase}"
for needed in "$host" "$backend" "$firebase"; do
  [ -x "$needed" ] || { echo "run-sample: $needed is missing" >&2; exit 1; }
done

# The backend must answer at the address the library was built with.
base_url="$(sed -n 's/^CORVANTA_BASE_URL:STRING=//p' "$build_dir/CMakeCache.txt")"
base_url="${base_url:-http://127.0.0.1:8080}"
backend_port="$(printf '%s' "$base_url" | sed -E 's#^https?://[^:/]+:?([0-9]*).*#\1#')"
backend_port="${backend_port:-80}"

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}
wait_for() { # url, seconds
  for _ in $(seq 1 $(($2 * 10))); do
    curl -s -o /dev/null "$1" && return 0
    sleep 0.1
  done
  return 1
}

work="$(mktemp -d "${TMPDIR:-/tmp}/corvanta-sample-XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  # A peer that does not end within five seconds is killed with its whole group.
  for _ in $(seq 1 50); do
    alive=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ "$alive" = 0 ] && break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -KILL -- "-$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The Authentication emulator, offline (a "demo-" project), on free ports of its own.
auth_port="$(free_port)"
hub_port="$(free_port)"
logging_port="$(free_port)"
cat > "$work/firebase.json" <<JSON
{"emulators": {"auth": {"host": "127.0.0.1", "port": $auth_port},
               "hub": {"host": "127.0.0.1", "port": $hub_port},
               "logging": {"host": "127.0.0.1", "port": $logging_port},
               "ui": {"enabled": false}, "singleProjectMode": true}}
JSON
# Run from the scratch folder: the emulator leaves debug logs in its working directory.
(cd "$work" && FIREBASE_CLI_DISABLE_UPDATE_CHECK=true CI=true exec setsid "$firebase" emulators:start --only auth \
  --project demo-corvanta --config "$work/firebase.json" > "$work/emulator.log" 2>&1) &
pids+=($!)
wait_for "http://127.0.0.1:$auth_port/" 90 || { echo "run-sample: the emulator did not start" >&2; tail -20 "$work/emulator.log" >&2; exit 1; }

# The test backend, checking the emulator's ID tokens.
setsid "$backend" --port "$backend_port" --emulator "127.0.0.1:$auth_port" > "$work/backend.log" 2>&1 &
backend_pid=$!
pids+=("$backend_pid")
wait_for "$base_url/health" 20 || { echo "run-sample: the backend did not start at $base_url" >&2; cat "$work/backend.log" >&2; exit 1; }
# An answer from a backend that is not ours (the port was taken) would make the run meaningless.
kill -0 "$backend_pid" 2>/dev/null || { echo "run-sample: port $backend_port is taken by another process" >&2; cat "$work/backend.log" >&2; exit 1; }

# The host's standard output is shown and kept: it must hold the host's own lines only (the
# library logs to standard error), and the host's last line tells how many it wrote.
FIREBASE_AUTH_EMULATOR_HOST="127.0.0.1:$auth_port" \
CORVANTA_FIREBASE_API_KEY="sample-key" \
XDG_DATA_HOME="$work/data" XDG_DOCUMENTS_DIR="$work/documents" \
CORVANTA_SAMPLE_BACKEND_PID="$backend_pid" \
  "$host" | tee "$work/stdout"

lines="$(wc -l < "$work/stdout")"
claimed="$(tail -n 1 "$work/stdout" | sed -n 's/^The host wrote \([0-9]*\) lines\.$/\1/p')"
if [ "$lines" != "$claimed" ]; then
  echo "run-sample: standard output holds $lines lines, of which the host wrote ${claimed:-an unknown number}:" >&2
  echo "            something else writes to standard output" >&2
  exit 1
fi

#!/usr/bin/env bash
# Installs what the build needs, builds the project with its tests and runs them all.
# test.sh [--sanitize address,undefined|thread] [ctest arguments...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
sanitize=""
if [ "${1:-}" = "--sanitize" ]; then
  sanitize="$2"
  shift 2
fi
bash "$here/scripts/install-deps.sh"
if [ -n "$sanitize" ]; then
  dir="$here/build-${sanitize//,/-}"
  bash "$here/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Debug -DTESSARY_SANITIZE="$sanitize" -DTESSARY_BUILD_BENCH=OFF
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$here/scripts/tsan.supp"
else
  dir="$here/build"
  bash "$here/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cd "$dir"
ctest --output-on-failure -j "$(nproc)" "$@"

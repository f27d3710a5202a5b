#!/usr/bin/env bash
# Configures and builds into a build folder: build.sh [BUILD_DIR] [extra cmake arguments]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$here/build}"
shift || true
cmake -S "$here" -B "$dir" -G Ninja "$@" >/dev/null
# CMake 3.25 with Ninja may miss a Q_OBJECT header that a merge added to a target;
# dropping the stamps makes automoc look at every header again.
find "$dir" -maxdepth 3 -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build "$dir" -j "${JOBS:-$(nproc)}"

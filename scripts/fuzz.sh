#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang and runs them.
#   fuzz.sh [SECONDS]   explores: each target for SECONDS (default 300), FUZZ_PARALLEL at a
#                       time (default 1), from a copy of its seeds in build-fuzz/corpus;
#                       what fails lands in build-fuzz/findings/<target>/.
#   fuzz.sh --replay    runs each target once over its seeds and saved findings, then a
#                       bounded, seeded stretch of mutations (FUZZ_RUNS, default 500, at most a minute each);
#                       fails on any crash, leak or time-out. This is what CI runs.
# FUZZ_TARGETS="fuzz_gif fuzz_load" limits either mode to some targets.
# A single allocation above FUZZ_MALLOC_LIMIT_MB (default 300) is a finding: the fuzz build's
# page cap (64 megapixels) makes no page larger than 256 MB, so anything beyond it was
# allocated for what a header announced, not for a page the input could hold.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="${FUZZ_BUILD_DIR:-$here/build-fuzz}"
CC=clang CXX=clang++ cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARY_FUZZ=ON \
  -DTESSARY_BUILD_TESTS=OFF -DTESSARY_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target fuzz_targets -j "${JOBS:-$(nproc)}"

targets=${FUZZ_TARGETS:-$(cd "$here/fuzz" && ls fuzz_*.cpp | grep -v fuzz_support | sed 's/\.cpp$//')}
options=(-rss_limit_mb=2048 -malloc_limit_mb="${FUZZ_MALLOC_LIMIT_MB:-300}" -timeout=10)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$here/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

if [ "${1:-}" = "--replay" ]; then
  for t in $targets; do
    name=${t#fuzz_}
    inputs=("$here/fuzz/corpus/$name")
    [ -d "$here/fuzz/findings/$name" ] && inputs+=("$here/fuzz/findings/$name")
    echo "== $t: seeds and findings"
    "$dir/fuzz/$t" "${options[@]}" -runs=0 "${inputs[@]}" 2>&1 | tail -n 3
    echo "== $t: ${FUZZ_RUNS:-500} seeded runs"
    work=$(mktemp -d)
    cp -r "${inputs[@]}" "$work/"
    "$dir/fuzz/$t" "${options[@]}" -seed=1 -runs="${FUZZ_RUNS:-500}" -max_total_time=60 -artifact_prefix="$work/" "$work"/* 2>&1 | tail -n 3
    rm -rf "$work"
  done
  exit 0
fi

seconds="${1:-300}"
run_one() {
  local t=$1 name=${1#fuzz_}
  mkdir -p "$dir/corpus/$name" "$dir/findings/$name"
  cp -rn "$here/fuzz/corpus/$name/." "$dir/corpus/$name/"
  nice "$dir/fuzz/$t" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$dir/findings/$name/" "$dir/corpus/$name" >"$dir/findings/$name.log" 2>&1 || true
  local runs
  runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$dir/findings/$name.log" | grep -Eo '[0-9]+$' || echo "?")
  echo "$t: $runs runs in ${seconds}s, $(ls "$dir/findings/$name" | wc -l) findings (log: $dir/findings/$name.log)"
}
running=0
for t in $targets; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "${FUZZ_PARALLEL:-1}" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

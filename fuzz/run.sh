#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (AddressSanitizer and UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs each for a fixed time on the seeds it writes itself, then on what it finds.
# A broken rule, a crash or a sanitizer report fails the script; the input that did it is kept in
# build-fuzz/artifacts/ (replay: build-fuzz/fuzz/HARNESS FILE).
#
#   fuzz/run.sh [SECONDS [HARNESS...]]    every harness, 20 seconds each, by default
#   FUZZ_JOBS=N    harnesses run at once (default 1)
#   JOBS=N         build jobs (default: every processor)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
shift || true
build=build-fuzz
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=(fuzz_config fuzz_version_file fuzz_spool fuzz_shader_stage fuzz_match_document fuzz_mod_loader)
fi

export CC=clang CXX=clang++
# The harnesses' scratch folders on a memory file system where there is one: the spool flushes
# every report to disk, which would cost more than the rest of a run.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELKARN_FUZZ=ON -DVELKARN_TESTS=OFF -DVELKARN_BENCH=OFF > /dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" > /dev/null

run_one() {
  local build=$1 seconds=$2 harness=$3
  local corpus=$build/corpus/$harness log=$build/logs/$harness.log
  mkdir -p "$corpus" "$build/artifacts" "$build/logs"
  VELKARN_FUZZ_SEEDS=$corpus "$build/fuzz/$harness" > /dev/null
  local options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
                 -artifact_prefix="$build/artifacts/$harness-")
  # A match record is larger than libFuzzer's default input limit.
  [ "$harness" = fuzz_match_document ] && options+=(-max_len=39733)
  # Modules big enough for several patterns and samples.
  [ "$harness" = fuzz_mod_loader ] && options+=(-max_len=20000)
  if UBSAN_OPTIONS=print_stacktrace=1 "$build/fuzz/$harness" "$corpus" "${options[@]}" > "$log" 2>&1; then
    echo "$harness: $(grep -m1 '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs in $seconds s, no finding"
  else
    echo "$harness: FAILED (log $log)"
    grep -E -A12 'rule broken|ERROR: |runtime error' "$log" | head -60
    return 1
  fi
}
export -f run_one

printf '%s\n' "${harnesses[@]}" | xargs -P "${FUZZ_JOBS:-1}" -I{} bash -c 'run_one "$@"' _ "$build" "$seconds" {}

#!/usr/bin/env bash
# Runs every GoogleTest binary of a build the way CTest never does: each binary whole, in its own
# order, and then shuffled with several seeds. CTest runs one test per process, so a test that
# leans on state left by another (or breaks the one after it) shows only here.
#
#   bash scripts/run-shuffled.sh [BUILD_DIR] [SEED...]
#
# BUILD_DIR defaults to build/, the seeds to 1 2 3. Each binary runs in the working folder and with
# the environment its tests have in CTest. Prints one line per failed run (binary, order, seed and
# the failed tests) and exits non-zero when any run failed. JOBS (default 8) binaries run at once.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
shift || true
seeds=("$@")
[ ${#seeds[@]} -gt 0 ] || seeds=(1 2 3)
jobs=${JOBS:-8}

# One line per binary: the binary, its working folder and its environment, tab-separated. A test
# discovered from a GoogleTest binary runs that binary with a --gtest_filter argument.
binaries=$(ctest --test-dir "$build" --show-only=json-v1 | jq -r '
  [.tests[]
   | select(any(.command[1:][]?; startswith("--gtest_filter=")))
   | {binary: .command[0],
      dir: ([.properties[]? | select(.name == "WORKING_DIRECTORY") | .value][0] // "."),
      env: ([.properties[]? | select(.name == "ENVIRONMENT") | .value[]] | join("\u001f"))}]
  | unique_by(.binary) | .[] | [.binary, .dir, .env] | @tsv')
if [ -z "$binaries" ]; then
  echo "run-shuffled: no GoogleTest binaries in $build" >&2
  exit 1
fi

logs=$(mktemp -d /tmp/velkarn-shuffled.XXXXXX)
trap 'rm -rf "$logs"' EXIT

# run_one BINARY DIR ENV ORDER: ORDER is "whole" or a seed.
run_one() {
  local binary=$1 dir=$2 env=$3 order=$4
  local log
  log="$logs/$(basename "$binary").$order.log"
  local args=()
  [ "$order" = whole ] || args=(--gtest_shuffle "--gtest_random_seed=$order")
  local vars=()
  if [ -n "$env" ]; then IFS=$'\x1f' read -r -a vars <<< "$env"; fi
  if (cd "$dir" && env "${vars[@]}" timeout 900 "$binary" "${args[@]}") > "$log" 2>&1; then
    rm -f "$log"
  else
    local failed
    failed=$(sed -n 's/^\[  FAILED  \] \([^ ,]*\.[^ ,]*\).*/\1/p' "$log" | sort -u | tr '\n' ' ')
    local label=whole
    [ "$order" = whole ] || label="--gtest_shuffle --gtest_random_seed=$order"
    echo "FAILED $(basename "$binary") ($label): ${failed:-no test named, see below}"
    # What the failures said (or, with no test named, how the run ended).
    if [ -n "$failed" ]; then
      grep -A 6 -E '(Failure|^\[  FAILED  \] [^ ]+\.[^ ]+ \()' "$log" | head -n 40 | cut -c1-400 | sed 's/^/    /'
    else
      tail -n 20 "$log" | sed 's/^/    /'
    fi
  fi
}
export -f run_one
export logs

count=$(printf '%s\n' "$binaries" | wc -l)
echo "run-shuffled: $count binaries, whole and with seeds ${seeds[*]}"
results=$(printf '%s\n' "$binaries" | while IFS=$'\t' read -r binary dir env; do
  for order in whole "${seeds[@]}"; do
    printf '%s\0%s\0%s\0%s\0' "$binary" "$dir" "$env" "$order"
  done
done | xargs -0 -n 4 -P "$jobs" bash -c 'run_one "$@"' _)
if [ -n "$results" ]; then
  printf '%s\n' "$results"
  exit 1
fi
echo "run-shuffled: every binary passed whole and shuffled"

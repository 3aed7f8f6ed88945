#!/usr/bin/env bash
# The main job: one match report travels end to end on this machine. A ladder endpoint starts on
# loopback, velkarn-host runs with reporting enabled and gets a sample match record through the
# game module's system call; the report is stored in the spool folder and then uploaded.
#
#   bash scripts/ladder-demo.sh [BUILD_DIR] [DESCRIPTION]
#
# BUILD_DIR defaults to build/ (made by scripts/setup.sh), DESCRIPTION to
# tools/samples/demo-match.txt. Nothing talks beyond 127.0.0.1; everything ends within seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
description=${2:-tools/samples/demo-match.txt}
# Always through the build (incremental when the folder exists), so that a change since the last
# build is what runs.
if [ -f "$build/CMakeCache.txt" ]; then
  cmake --build "$build" -j"$(nproc)" --target velkarn-host ladder_endpoint make_match_record
else
  bash scripts/setup.sh "$build"
fi

work=$(mktemp -d /tmp/velkarn-demo.XXXXXX)
endpoint_pid=
cleanup() {
  if [ -n "$endpoint_pid" ]; then kill "$endpoint_pid" 2>/dev/null || true; wait "$endpoint_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "== match record from $description"
"$build/make_match_record" "$description" "$work/match.bin"

echo "== ladder endpoint on loopback (it holds its answer for a second, so the stored report can be seen)"
"$build/ladder_endpoint" --port-file "$work/port" --delay-ms 1000 --count 1 --timeout-s 15 &
endpoint_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || { echo "the endpoint did not start" >&2; exit 1; }
url="http://127.0.0.1:$(cat "$work/port")/api/matches"

home="$work/home"
# The AmigaOS volumes of this run (the option layer writes there at start and exit) stay in it too.
export VELKARN_AMIGA_ROOT="$work/amiga"
outbox="$home/telemetry/outbox"
mkdir -p "$home"
echo "== velkarn-host, dedicated, reporting to $url"
"$build/velkarn-host" +set fs_homepath "$home" +set dedicated 1 +set sv_ladderEnabled 1 \
  +set sv_ladderUrl "\"$url\"" +submitmatch "$work/match.bin" +wait 60 +quit &
host_pid=$!

# While the endpoint holds its answer the report sits in the spool folder.
stored=
for _ in $(seq 100); do
  stored=$(find "$outbox" -maxdepth 1 -name 'match-*.json' 2>/dev/null | head -n 1 || true)
  [ -n "$stored" ] && break
  sleep 0.02
done
if [ -n "$stored" ]; then
  echo "spool: stored ${stored#"$home"/} ($(wc -c < "$stored") bytes)"
else
  echo "spool: no stored report seen" >&2
fi

status=0
wait "$host_pid" || status=$?
wait "$endpoint_pid" || true
endpoint_pid=

left=$(find "$outbox" -maxdepth 1 -name '*.json' 2>/dev/null | wc -l || true)
echo "spool: $left report(s) left in telemetry/outbox"
if [ "$status" -ne 0 ] || [ -z "$stored" ] || [ "$left" -ne 0 ]; then
  echo "== the report did not travel end to end" >&2
  exit 1
fi
echo "== done: the report was stored, uploaded and removed from the spool"

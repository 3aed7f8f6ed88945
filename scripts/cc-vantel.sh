#!/bin/sh
# Builds one C program against the Vantel library the way an outside program is built, with
# warnings as errors:
#   scripts/cc-vantel.sh prog.c prog
# vantel-host.pc is looked up in PKG_CONFIG_PATH first, when it is set, then in the build folder
# of the checkout this script belongs to (build/ beside scripts/).
set -e
if [ $# -ne 2 ]; then
    echo "usage: $0 PROGRAM.c OUTPUT" >&2
    exit 2
fi
src=$1
out=$2
checkout=$(cd "$(dirname "$0")/.." && pwd)
PKG_CONFIG_PATH="${PKG_CONFIG_PATH:+$PKG_CONFIG_PATH:}$checkout/build"
export PKG_CONFIG_PATH
flags=$(pkg-config --cflags --libs vantel-host)
# shellcheck disable=SC2086
exec ${CC:-cc} -std=c11 -Wall -Wextra -Werror "$src" $flags -o "$out"

#!/bin/sh
# Builds one C program against the Vantel library the way an outside program is built:
#   PKG_CONFIG_PATH=build sh scripts/cc-vantel.sh prog.c prog
set -e
src=$1
out=$2
# shellcheck disable=SC2046
exec ${CC:-cc} -std=c11 -Wall -Wextra -Werror "$src" $(pkg-config --cflags --libs vantel-host) -o "$out"

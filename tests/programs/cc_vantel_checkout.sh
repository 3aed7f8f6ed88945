#!/bin/sh
# scripts/cc-vantel.sh run as a newcomer runs it, from a checkout, by its path: in checkout "a"
# build/ is the build and PKG_CONFIG_PATH is not set; in checkout "b" build/ is empty and the
# user's PKG_CONFIG_PATH names the build. Both programs must build and run. The script itself is
# linked in, so it must carry its run bit.
#   cc_vantel_checkout.sh SOURCE_DIR BUILD_DIR C_COMPILER PROGRAM.c WORK_DIR
set -e
source_dir=$1
build_dir=$2
compiler=$3
program=$4
work=$5
rm -rf "$work"
for checkout in a b; do
    mkdir -p "$work/$checkout/scripts"
    ln -s "$source_dir/scripts/cc-vantel.sh" "$work/$checkout/scripts/cc-vantel.sh"
done
ln -s "$build_dir" "$work/a/build"
mkdir "$work/b/build"

cd "$work/a"
env -u PKG_CONFIG_PATH CC="$compiler" scripts/cc-vantel.sh "$program" prog
./prog

cd "$work/b"
PKG_CONFIG_PATH="$build_dir" CC="$compiler" scripts/cc-vantel.sh "$program" prog
./prog
echo "both checkouts built and ran"

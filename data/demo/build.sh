#!/usr/bin/env bash
# Regenerates demo.ihx (and demo.map, demo.cdb for the debugger) from demo.c with SDCC.
# Usage: bash data/demo/build.sh
set -euo pipefail
cd "$(dirname "$0")"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cp demo.c "$out"
# Built inside the scratch folder so that the outputs name no absolute path.
(cd "$out" && sdcc -mmcs51 --debug -o demo.ihx demo.c)
cp "$out/demo.ihx" "$out/demo.map" "$out/demo.cdb" .
echo "demo: done at 0x$(awk '$3 == "_done" { print $2 }' demo.map)"

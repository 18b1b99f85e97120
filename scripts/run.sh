#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts the debugger on the demo
# project. Without the debugger in the build, runs the demo program in simrun to its done() loop and
# prints the final state and the report the program wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Configured once; afterwards the build re-runs the configuration by itself when a CMake file changed.
[ -f build/release/build.ninja ] || cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)"

if [ -x build/release/app/vexo ]; then
  # A copy of the demo, so that what the debugger stores on closing (window list, breakpoints) stays
  # out of the source tree. The debugger starts with no project open and the copy first in its recent
  # projects: the top entry of Project > Reopen... and of the Open Project button's drop-down, by path.
  mkdir -p build/demo
  for f in data/demo/demo.vexo data/demo/demo.ihx data/demo/demo.cdb data/demo/demo.c; do
    [ -e "build/demo/$(basename "$f")" ] || cp "$f" build/demo/
  done
  exec build/release/app/vexo --recent-first "$PWD/build/demo/demo.vexo" "$@"
fi

demo=data/demo
symbol() { awk -v name="$1" '$3 == name { print "0x" $2 }' "$demo/demo.map"; }
done_at=$(symbol _done)
report=$(symbol _report)
report_end=$(printf '0x%X' $((report + 128)))
echo "Running the project $demo/demo.vexo in simrun to done() at $done_at"
state=$(build/release/tests/support/simrun/simrun --project "$demo/demo.vexo" --until "$done_at" \
  --xram "$report:$report_end")
echo "$state"
echo "Report in external RAM at $report:"
hex=$(sed -n 's/^XRAM=//p' <<<"$state")
for ((i = 0; i < ${#hex}; i += 2)); do
  [ "${hex:i:2}" = 00 ] && break
  printf "\\x${hex:i:2}"
done

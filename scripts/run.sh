#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts the debugger on the demo
# project. Without the debugger in the build, runs the demo program in simrun to its done() loop and
# prints the final state and the report the program wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Configured once; afterwards the build re-runs the configuration by itself when a CMake file changed.
[ -f build/release/build.ninja ] || cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
# Only what runs here: the debugger (it loads no plug-in or driver), or simrun where the tree has no
# debugger. The tests, benchmarks and other tools are built by scripts/test.sh and scripts/bench.sh.
if ninja -C build/release -t query app/vexo >/dev/null 2>&1; then
  cmake --build build/release -j "$(nproc)" --target vexo
else
  cmake --build build/release -j "$(nproc)" --target simrun
fi

if [ -x build/release/app/vexo ]; then
  # A copy of the demo, so that what the debugger stores on closing (window list, breakpoints) stays
  # out of the source tree. The project file is copied once and then belongs to the user, as do the
  # breakpoints stored beside it; the program, its symbols and its source are copied again whenever the
  # tree's are newer, so an update of the tree reaches the demo. The debugger starts with no project open
  # and the copy first in its recent projects: the top entry of Project > Reopen... and of the Open
  # Project button's drop-down, by path.
  mkdir -p build/demo
  [ -e build/demo/demo.vexo ] || cp data/demo/demo.vexo build/demo/
  for f in data/demo/demo.ihx data/demo/demo.cdb data/demo/demo.c; do
    copy="build/demo/$(basename "$f")"
    [ -e "$copy" ] && ! [ "$f" -nt "$copy" ] || cp "$f" "$copy"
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

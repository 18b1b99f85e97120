#!/usr/bin/env bash
# The same SDCC programs in s51 and in our simulator, one after the other, in million simulated
# instructions per second of host CPU time (s51's "Host usage", Google Benchmark's CPU time):
#   sieve  sieve_long to its done() loop, no peripherals (sim_bench, Arvel core)
#   uart   the UART program's first million instructions with timers 0/1, UART 0 and the timer
#          interrupt (breakpoints_bench RunLoop/loop:2, which adds the breakpoint test of a run)
#   nowait the UART program built not to wait for TI, to its done() loop, with the same units
#          (breakpoints_bench RunLoopWithoutWaits/loop:2)
# Usage: scripts/speed-vs-s51.sh [release build folder, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
fixtures=tests/fixtures/sdcc
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target sim_bench breakpoints_bench >/dev/null

# s51 commands on stdin; prints the rate from its instruction count and host time.
s51_rate() {
  local out
  out=$(timeout 600 s51 -t 8052 "$1" 2>&1)
  awk '/Inst=/ { for (i = 1; i <= NF; i++) if ($i == "Inst=") n = $(i + 1) }
       /^Host usage:/ { t = $3 }
       END { if (n == "" || t == "" || t == 0) print "?"; else printf "%.1f\n", n / t / 1e6 }' <<<"$out"
}

# Google Benchmark's items_per_second of the one benchmark the filter selects, in millions.
our_rate() {
  "$1" --benchmark_filter="$2" --benchmark_format=json 2>/dev/null |
    awk -F: '/"items_per_second"/ { gsub(/[ ,]/, "", $2); printf "%.1f\n", $2 / 1e6 }'
}

done_sieve=$(awk '$3 == "_done" { print $2 }' "$fixtures/sieve_long.map")
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %10s %10s\n' program s51 vexo
printf '%-6s %10s %10s\n' sieve \
  "$(printf 'break 0x%s\nrun\nstate\nquit\n' "$done_sieve" | s51_rate "$fixtures/sieve_long.ihx")" \
  "$(our_rate "$build/tests/diff/sim_bench" 'RunLoopToDone<false>/1$')"
printf '%-6s %10s %10s\n' uart \
  "$(printf 'step 1000000\nstate\nquit\n' | s51_rate "$fixtures/uart.ihx")" \
  "$(our_rate "$build/tests/model/breakpoints_bench" '^RunLoop/loop:2$')"
done_nowait=$(awk '$3 == "_done" { print $2 }' "$fixtures/uart_nowait.map")
printf '%-6s %10s %10s\n' nowait \
  "$(printf 'break 0x%s\nrun\nstate\nquit\n' "$done_nowait" | s51_rate "$fixtures/uart_nowait.ihx")" \
  "$(our_rate "$build/tests/model/breakpoints_bench" '^RunLoopWithoutWaits/loop:2$')"

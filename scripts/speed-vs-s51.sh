#!/usr/bin/env bash
# The same SDCC programs in s51 and in the debugger's Run, one after the other, in million simulated
# instructions per second of host CPU time, the fastest of three runs each. s51: its "Host usage". Ours:
# simrun, which starts the Run as F5 does (StartDebugCommand(DC_RUN), SimRun on the command thread), timed
# as the user and system CPU time of the whole process, its start-up included.
#   sieve   sieve_long from the reset to its done() loop, no peripherals (Garret core)
#   uart    the UART program's first ten million instructions with timers 0/1, UART 0 and the timer
#           interrupt (Arvel core)
# (The UART program built not to wait for TI runs too briefly for a process's start-up to be left out of
# it: breakpoints_bench measures it.)
# Usage: scripts/speed-vs-s51.sh [release build folder, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
fixtures=tests/fixtures/sdcc
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target simrun >/dev/null
simrun=$build/tests/support/simrun/simrun
units=TIMER0,TIMER1,UART0

# The fastest of three: s51 commands on stdin; the rate from its instruction count and host time.
s51_rate() {
  local best=0 out rate
  for _ in 1 2 3; do
    out=$(timeout 600 s51 -t 8052 "$1" 2>&1 <<<"$2")
    rate=$(awk '/Inst=/ { for (i = 1; i <= NF; i++) if ($i == "Inst=") n = $(i + 1) }
         /^Host usage:/ { t = $3 }
         END { if (n == "" || t == "" || t == 0) print 0; else printf "%.1f\n", n / t / 1e6 }' <<<"$out")
    best=$(awk -v a="$best" -v b="$rate" 'BEGIN { print (b > a ? b : a) }')
  done
  echo "$best"
}

# The fastest of three: simrun's instructions over its process CPU time.
our_rate() {
  local best=0 steps cpu rate
  for _ in 1 2 3; do
    cpu=$({ TIMEFORMAT='%3U %3S'; time "$simrun" "$@" >/tmp/speed-vs-s51.$$ 2>/dev/null; } 2>&1 || true)
    steps=$(awk -F= '$1 == "steps" { print $2 }' /tmp/speed-vs-s51.$$)
    rate=$(awk -v n="$steps" -v c="$cpu" 'BEGIN { split(c, t, " "); s = t[1] + t[2];
           if (n == "" || s == 0) print 0; else printf "%.1f\n", n / s / 1e6 }')
    best=$(awk -v a="$best" -v b="$rate" 'BEGIN { print (b > a ? b : a) }')
  done
  rm -f /tmp/speed-vs-s51.$$
  echo "$best"
}

row() { # program s51-rate our-rate
  printf '%-7s %8s %8s %8s\n' "$1" "$2" "$3" "$(awk -v a="$2" -v b="$3" 'BEGIN { if (a == 0) print "?"; else printf "%.1fx\n", b / a }')"
}

done_sieve=0x$(awk '$3 == "_done" { print $2 }' "$fixtures/sieve_long.map")
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-7s %8s %8s %8s\n' program s51 vexo ratio
row sieve "$(s51_rate "$fixtures/sieve_long.ihx" "$(printf 'break %s\nrun\nstate\nquit\n' "$done_sieve")")" \
  "$(our_rate --arch garret --until "$done_sieve" "$fixtures/sieve_long.ihx")"
row uart "$(s51_rate "$fixtures/uart.ihx" "$(printf 'step 10000000\nstate\nquit\n')")" \
  "$(our_rate --arch arvel --enable "$units" --max-steps 10000000 "$fixtures/uart.ihx")"

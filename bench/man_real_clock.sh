#!/usr/bin/env bash
# man_tst's FAILSAFE and TIMER on the real clock, headless, on a new default machine: each run's exit
# status, FAILSAFE's high byte of timer 0 (window 70h-90h) and TIMER's ticks in its 5-second wait
# (window 89-92), read from the trace. A loaded host can stretch a run; the figures show by how much.
# Usage: bench/man_real_clock.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
runs=${2:-3}
pcsim=$build/tools/pcsim/pcsim
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$pcsim" new "$dir/m" >/dev/null
export PCSIM_MACHINE=$dir/m
only=()
for s in CPU ROM PIC FAILSAFE TIMER DMA DMAFUN REFRESH CMOS CLOCKCAL CONFIG SRAM PORTS SPEAKER CACHE CPR; do
    case $s in FAILSAFE | TIMER) only+=(--env "MAN_SUBTEST_$s=Y") ;; *) only+=(--env "MAN_SUBTEST_$s=N") ;; esac
done
passed=0
for ((i = 1; i <= runs; i++)); do
    start=$(date +%s.%N)
    set +e
    "$pcsim" run --clock real "${only[@]}" 'B:\MAN_TST.EXE' /N >/dev/null 2>&1
    status=$?
    set -e
    end=$(date +%s.%N)
    # FAILSAFE: the second byte read from port 40h after the latch that follows the NMI's 461h write;
    # TIMER: timer interrupts from the event wait that follows setting the tick count to 0 to the
    # count's next reading.
    read -r high ticks < <("$pcsim" trace --kind in,out,int,irq | awk '
        $2 == "out" && $3 == "0461" && $4 == "00" { nmi = 1 }
        nmi && $2 == "out" && $3 == "0043" && $4 == "00" { latch = 1; n = 0; next }
        latch && $2 == "in" && $3 == "0040" { if (++n == 2) { high = $4; latch = 0; nmi = 0 } }
        $2 == "int" && $3 == "001A" && $4 == "0100" { set = 1; next }
        set && $2 == "int" && $3 == "0015" && $4 == "8300" { set = 0; counting = 1; ticks = 0; next }
        counting && $2 == "irq" && $3 == "0000" { ticks++ }
        counting && $2 == "int" && $3 == "001A" && substr($4, 1, 2) == "00" { counting = 0; got = ticks }
        END { print (high == "" ? "-" : high), (got == "" ? "-" : got) }')
    [[ $status == 0 ]] && passed=$((passed + 1))
    printf 'run %d: exit %s  wall %.2f s  FAILSAFE high byte %s  TIMER ticks %s\n' \
        "$i" "$status" "$(echo "$end - $start" | bc)" "$high" "$ticks"
done
printf 'passed %d of %d\n' "$passed" "$runs"

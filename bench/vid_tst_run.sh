#!/usr/bin/env bash
# A whole non-interactive VID_TST /N on the default machine in virtual time, its wall time, and the
# interrupt subtest alone on the real clock (its frames counted against the host's time).
# Target: under 10 s. Usage: bench/vid_tst_run.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "${1:?usage: vid_tst_run.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-3}
pcsim="$build/tools/pcsim/pcsim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$pcsim" new "$work/m" >/dev/null

best=""
for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$pcsim" --machine "$work/m" run --clock virtual --screen-text "$work/screen" 'B:\VID_TST.EXE' /N \
        >"$work/out" 2>&1 ||
        { echo "VID_TST /N failed:" >&2; cat "$work/out" >&2; exit 1; }
    ns=$(($(date +%s%N) - start))
    grep -q "Direct Access Mode Test Passed" "$work/screen" || { echo "VID_TST /N did not pass:" >&2; cat "$work/screen" >&2; exit 1; }
    [ -z "$best" ] || [ "$ns" -lt "$best" ] && best=$ns
    awk -v ns="$ns" 'BEGIN { printf "VID_TST /N (virtual time): %.3f s wall\n", ns / 1e9 }'
done
awk -v ns="$best" 'BEGIN { printf "best: %.3f s (target under 10 s)\n", ns / 1e9 }'

only_irq=()
for v in DAC SEQ GRAPH_REG ATTR_REG GEN_REG CRT EVGA VRAM MODE XMODE FONT ATTRIBUTE COLOR PATTERN DAM; do
    only_irq+=(--env "VID_SUBTEST_$v=N")
done
start=$(date +%s%N)
if "$pcsim" --machine "$work/m" run --clock real "${only_irq[@]}" --env VID_SUBTEST_INTERRUPT=Y \
    --screen-text "$work/irq" 'B:\VID_TST.EXE' /N >"$work/out" 2>&1; then verdict=passed; else verdict=FAILED; fi
awk -v ns=$(($(date +%s%N) - start)) -v v="$verdict" \
    'BEGIN { printf "interrupt subtest on the real clock: %s, %.3f s wall\n", v, ns / 1e9 }'
[ "$verdict" = passed ] || { cat "$work/irq" >&2; exit 1; }

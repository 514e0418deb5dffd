#!/usr/bin/env bash
# Wall time of two long runs in virtual time: `ser_tst /n /2` PRINTER on a serial printer (about
# 130 s of machine time) and `cib_tst /n` (RAM and CHARACTER, about 40 s). Target: each under 2 s.
# Usage: bench/port_modules.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: port_modules.sh BUILD_DIR}" && pwd)
pcsim="$build/tools/pcsim/pcsim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$pcsim" new "$work/m" >/dev/null
python3 - "$work/m/machine.toml" <<'PY'
import sys
p = sys.argv[1]
s = open(p).read()
s = s.replace('base = 0x2F8\nuart = "16550a"\nattached = "plug"', 'base = 0x2F8\nuart = "16550a"\nattached = "printer"', 1)
open(p, "w").write(s)
PY

timed() {  # prints the wall seconds and the machine seconds of one run
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.2f s", ns / 1e9 }'
}

env=()
for s in DATA_PATH INTERNAL_LOOPBACK RTS_TO_CTS DTR_TO_DSR EXTERNAL_LOOPBACK INTERRUPT FIFO; do
    env+=(--env "SER_SUBTEST_$s=N")
done
echo "ser_tst /n /2 PRINTER on a serial printer: $(timed "$pcsim" --machine "$work/m" run --clock virtual \
    --keys 'pause 3600s' "${env[@]}" --env SER_SUBTEST_PRINTER=Y 'B:\SER_TST.EXE' /n /2) wall"
echo "  printed: $(wc -c < "$work/m/com2.out") bytes"
echo "cib_tst /n (RAM, CHARACTER): $(timed "$pcsim" --machine "$work/m" run --clock virtual \
    --keys 'pause 3600s' 'B:\CIB_TST.EXE' /n) wall"

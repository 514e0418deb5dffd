#!/usr/bin/env bash
# BATCHAID /CFGCMP of two 1 MB configuration files beside `diff -q -i -w -B` on the same files, each
# timed with its process start (batchaid through `pcsim run`, in virtual time); the files differ
# only in blanks, blank lines and letter case, so both read them to the end. Prints the medians
# of five runs and their ratio. Target: within 2x of diff.
# Usage: bench/cfgcmp_compare.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: cfgcmp_compare.sh BUILD_DIR}" && pwd)
pcsim="$build/tools/pcsim/pcsim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$pcsim" new "$work/m" >/dev/null
python3 - "$work/m/diskettes/test" <<'PY'
import sys
d = sys.argv[1]
a, b = [], []
i = 0
while sum(map(len, a)) < 1 << 20:
    a.append("IRQ%d = %d  DMA=%d PORT=%04X\r\n" % (i, i % 16, i % 8, i))
    b.append("irq%d=%d dma = %d  port=%04x\r\n" % (i, i % 16, i % 8, i) + ("\r\n" if i % 50 == 0 else ""))
    i += 1
open(d + "/ONE.CFG", "w", newline="").write("".join(a))
open(d + "/TWO.CFG", "w", newline="").write("".join(b))
PY
now_ns() { date +%s%N; }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
for i in 1 2 3 4 5; do
    start=$(now_ns)
    "$pcsim" --machine "$work/m" run --clock virtual --keys '' 'B:\BATCHAID.EXE' /cfgcmp ONE.CFG TWO.CFG \
        >"$work/ba.out" 2>&1 || { echo "BATCHAID /CFGCMP failed:" >&2; cat "$work/ba.out" >&2; exit 1; }
    echo $(($(now_ns) - start)) >>"$work/ba.ns"
    start=$(now_ns)
    diff -q -i -w -B "$work/m/diskettes/test/ONE.CFG" "$work/m/diskettes/test/TWO.CFG" >/dev/null
    echo $(($(now_ns) - start)) >>"$work/diff.ns"
done
ba=$(median <"$work/ba.ns")
df=$(median <"$work/diff.ns")
size=$(stat -c %s "$work/m/diskettes/test/ONE.CFG")
awk -v b="$ba" -v d="$df" -v s="$size" 'BEGIN {
    printf "two files of %d bytes, medians of 5\n", s;
    printf "BATCHAID /CFGCMP (pcsim run): %.1f ms\n", b / 1e6;
    printf "diff -q -i -w -B:             %.1f ms\n", d / 1e6;
    printf "ratio: %.2fx (target within 2x)\n", b / d }'

#!/usr/bin/env bash
# The streaming-tape module's Write Read subtest beside dd and cmp: STU_TST with subtest 5 alone in
# virtual time on the default machine's 5525 tape (two passes, buffered and not, each writing the
# whole test buffer, rewinding and reading it back with its compare), less a run of the same module
# with no subtest selected (its start, scan and selection); and two passes of `dd` writing the same
# bytes to a file and reading them back, each followed by `cmp`. Each side is the best of ROUNDS
# runs. Prints both and their ratio. Target: STU_TST at most 3x dd and cmp.
# Usage: bench/stu_write_read.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$(cd "${1:?usage: stu_write_read.sh BUILD_DIR [ROUNDS]}" && pwd)
rounds=${2:-5}
pcsim="$build/tools/pcsim/pcsim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$pcsim" new "$work/m" >/dev/null

now_ns() { date +%s%N; }
off=()
for s in INQUIRY TEST_DRIVE_READY RETENSION ERASE SPACE; do off+=(--env "STU_SUBTEST_$s=N"); done
run_stu() {  # $1: Y or N for the Write Read subtest; prints the wall nanoseconds
    local start rc=0 want=0
    [ "$1" = Y ] || want=2  # nothing selected: nothing run
    start=$(now_ns)
    "$pcsim" --machine "$work/m" run --clock virtual "${off[@]}" --env "STU_SUBTEST_WRITE_READ=$1" \
        'B:\STU_TST.EXE' /n >"$work/stu.out" 2>&1 || rc=$?
    [ "$rc" = "$want" ] || { echo "STU_TST ended with $rc:" >&2; cat "$work/stu.out" >&2; exit 1; }
    echo $(($(now_ns) - start))
}
best() { sort -n | head -1; }

with=$(for _ in $(seq "$rounds"); do run_stu Y; done | best)
without=$(for _ in $(seq "$rounds"); do run_stu N; done | best)
stu_ns=$((with - without))
bytes=$(stat -c %s "$work/m/st0.tap")  # the blocks the second pass left: one buffer

python3 -c "import sys; sys.stdout.buffer.write(bytes(i % 256 for i in range($bytes)))" >"$work/pattern"
dd_once() {
    local start
    start=$(now_ns)
    for _ in 1 2; do
        dd if="$work/pattern" of="$work/tape" bs=512 2>/dev/null
        dd if="$work/tape" of="$work/back" bs=512 2>/dev/null
        cmp -s "$work/pattern" "$work/back"
    done
    echo $(($(now_ns) - start))
}
dd_ns=$(for _ in $(seq "$rounds"); do dd_once; done | best)

awk -v b="$bytes" -v s="$stu_ns" -v w="$with" -v d="$dd_ns" 'BEGIN {
    printf "stu_tst Write Read (virtual time): 2 x %d bytes written and read in %.1f ms wall (%.1f ms with its start)\n", b, s / 1e6, w / 1e6;
    printf "dd and cmp, two passes:            2 x %d bytes written and read in %.1f ms wall\n", b, d / 1e6;
    printf "ratio stu_tst / dd and cmp: %.2fx (target at most 3x)\n", s / d }'

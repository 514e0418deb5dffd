#!/usr/bin/env bash
# The floppy-tape module's Write and Read subtest beside dd and cmp: FTU_TST with subtest 12 alone in
# virtual time on the default machine's floppy tape (track 2 written segment by segment with the
# data pattern, then read back and compared), less a run of the same module with no subtest selected
# (its start, detection and configuration); and `dd` writing the same bytes to a file in segments and
# reading them back, followed by `cmp`. Each side is the best of ROUNDS runs. Then the default
# `FTU_TST /N` (subtests 1 to 13) on its own, whose wall time stays under 10 s. Prints the figures and
# the ratio. Target: FTU_TST at most 5x dd and cmp.
# Usage: bench/ftu_track.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$(cd "${1:?usage: ftu_track.sh BUILD_DIR [ROUNDS]}" && pwd)
rounds=${2:-5}
pcsim="$build/tools/pcsim/pcsim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$pcsim" new "$work/m" >/dev/null

now_ns() { date +%s%N; }
run_ftu() {  # $1: the subtests selected (1-14, Y or N each); $2: the exit code wanted
    local start rc=0 env=() i=1
    for v in $1; do env+=(--env "FTU_SUBTEST_SUBTEST_$i=$v"); i=$((i + 1)); done
    start=$(now_ns)
    "$pcsim" --machine "$work/m" run --clock virtual "${env[@]}" 'B:\FTU_TST.EXE' /n >"$work/ftu.out" 2>&1 || rc=$?
    [ "$rc" = "$2" ] || { echo "FTU_TST ended with $rc:" >&2; cat "$work/ftu.out" >&2; exit 1; }
    echo $(($(now_ns) - start))
}
best() { sort -n | head -1; }

only12="N N N N N N N N N N N Y N N"
none="N N N N N N N N N N N N N N"
with=$(for _ in $(seq "$rounds"); do run_ftu "$only12" 0; done | best)
without=$(for _ in $(seq "$rounds"); do run_ftu "$none" 2; done | best)
ftu_ns=$((with - without))
default_ns=$(run_ftu "Y Y Y Y Y Y Y Y Y Y Y Y Y N" 0)

# Track 2 of the default DC2000 cartridge: 85 segments of 18 sectors of 1024 bytes.
segment=$((18 * 1024))
bytes=$((85 * segment))
python3 -c "import sys; sys.stdout.buffer.write(bytes([0xB6, 0x6D]) * ($bytes // 2))" >"$work/pattern"
dd_once() {
    local start
    start=$(now_ns)
    dd if="$work/pattern" of="$work/track" bs=$segment 2>/dev/null
    dd if="$work/track" of="$work/back" bs=$segment 2>/dev/null
    cmp -s "$work/pattern" "$work/back"
    echo $(($(now_ns) - start))
}
dd_ns=$(for _ in $(seq "$rounds"); do dd_once; done | best)

awk -v b="$bytes" -v s="$ftu_ns" -v w="$with" -v d="$dd_ns" -v n="$default_ns" 'BEGIN {
    printf "ftu_tst subtest 12 (virtual time): %d bytes written and read in %.1f ms wall (%.1f ms with its start)\n", b, s / 1e6, w / 1e6;
    printf "dd and cmp:                        %d bytes written and read in %.1f ms wall\n", b, d / 1e6;
    printf "ratio ftu_tst / dd and cmp: %.2fx (target at most 5x)\n", s / d;
    printf "ftu_tst /N, subtests 1-13: %.1f s wall (target under 10 s)\n", n / 1e9 }'

#!/usr/bin/env bash
# The diskette module beside badblocks: FDU_TST /N /1 with subtests 1, 2, 3 and 5 (format, write,
# read with compare, verify) in virtual time on a 1.44 MB image in A:, and `badblocks -w -t 0x00
# -b 512` on a copy of that image. Prints the wall time of each and their ratio. Target: FDU_TST
# at most 3x badblocks' time.
# Usage: bench/fdu_diskette.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: fdu_diskette.sh BUILD_DIR}" && pwd)
pcsim="$build/tools/pcsim/pcsim"
badblocks=$(command -v badblocks || echo /usr/sbin/badblocks)
[ -x "$badblocks" ] || { echo "badblocks not found (e2fsprogs)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$pcsim" new "$work/default" >/dev/null
sed "s|dir = \"diskettes/setup\"|image = \"$work/a.img\"|" "$work/default/machine.toml" >"$work/profile.toml"
rm -rf "$work/default"
"$pcsim" disk new --size 1440K "$work/a.img" >/dev/null
cp "$work/a.img" "$work/bb.img"
"$pcsim" new --profile "$work/profile.toml" "$work/m" >/dev/null

now_ns() { date +%s%N; }
env=()
for s in FUNNEL_SEEK RANDOM_READ WRITE_PROTECT DISK_CHANGE SYSTEM_DISK_W/R FORMAT_LAST; do
    env+=(--env "FDU_SUBTEST_$s=N")
done
for s in PREPARE_DISK SEQUENTIAL_WRITE SEQUENTIAL_READ VERIFY_DISK; do
    env+=(--env "FDU_SUBTEST_$s=Y")
done

rounds=5
start=$(now_ns)
for _ in $(seq $rounds); do
    "$pcsim" --machine "$work/m" run --clock virtual "${env[@]}" 'B:\FDU_TST.EXE' /N /1 \
        >"$work/fdu.out" 2>&1 || { echo "FDU_TST failed:" >&2; cat "$work/fdu.out" >&2; exit 1; }
done
fdu_ns=$((($(now_ns) - start) / rounds))

start=$(now_ns)
for _ in $(seq $rounds); do
    "$badblocks" -w -t 0x00 -b 512 "$work/bb.img" >/dev/null 2>&1
done
bb_ns=$((($(now_ns) - start) / rounds))

awk -v fn="$fdu_ns" -v bn="$bb_ns" 'BEGIN {
    printf "fdu_tst /N /1, subtests 1 2 3 5 (virtual time): %.3f s wall\n", fn / 1e9;
    printf "badblocks -w -t 0x00 -b 512 on a copy:          %.3f s wall\n", bn / 1e9;
    printf "ratio fdu_tst / badblocks: %.2fx (target at most 3x)\n", fn / bn }'

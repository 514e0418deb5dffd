#!/usr/bin/env bash
# The diskette copier beside dd: DUPDISK /I copying a 1.44 MB image in A: to a blank one in B:,
# headless in virtual time, and `dd bs=18432` copying the same image. Both timed with their process
# start; prints the wall time of each and their ratio. Target: DUPDISK at most 5x dd's time.
# Usage: bench/dupdisk_copy.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: dupdisk_copy.sh BUILD_DIR}" && pwd)
pcsim="$build/tools/pcsim/pcsim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$pcsim" new "$work/default" >/dev/null
sed -e "s|dir = \"diskettes/setup\"|image = \"$work/a.img\"|" \
    -e "s|dir = \"diskettes/test\"|image = \"$work/b.img\"|" "$work/default/machine.toml" >"$work/profile.toml"
printf '\n[[drive]]\nletter = "D"\ndir = "diskettes/setup"\n' >>"$work/profile.toml"
rm -rf "$work/default"
"$pcsim" disk new --size 1440K "$work/a.img" >/dev/null
head -c 1474560 /dev/zero >"$work/b.img"
"$pcsim" new --profile "$work/profile.toml" "$work/m" >/dev/null

now_ns() { date +%s%N; }
rounds=5
start=$(now_ns)
for _ in $(seq $rounds); do
    head -c 1474560 /dev/zero >"$work/b.img"
    "$pcsim" --machine "$work/m" run --clock virtual --keys "Enter Enter" 'D:\DUPDISK.EXE' /I \
        >"$work/dup.out" 2>&1 || { echo "DUPDISK failed:" >&2; cat "$work/dup.out" >&2; exit 1; }
done
dup_ns=$((($(now_ns) - start) / rounds))
cmp "$work/a.img" "$work/b.img" || { echo "the copy differs" >&2; exit 1; }

start=$(now_ns)
for _ in $(seq $rounds); do
    dd if="$work/a.img" of="$work/dd.img" bs=18432 2>/dev/null
done
dd_ns=$((($(now_ns) - start) / rounds))

awk -v un="$dup_ns" -v dn="$dd_ns" 'BEGIN {
    printf "dupdisk /I, two drives (virtual time): %.3f s wall\n", un / 1e9;
    printf "dd bs=18432:                          %.3f s wall\n", dn / 1e9;
    printf "ratio dupdisk / dd: %.2fx (target at most 5x)\n", un / dn }'
